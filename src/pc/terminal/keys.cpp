#include "pc/terminal/keys.h"

#include <optional>

#include "pc/keyboard.h"
#include "pc/pckeyboard.h"

namespace qmx::pc {

namespace {

// Sequences longer than this are junk, whatever follows.
constexpr size_t kLongestSequence = 32;

bool printable(uint8_t c) { return c >= 0x20 && c < 0x7F; }

// A pair, or none for the 0 of a key that gives nothing.
std::optional<uint16_t> given(uint16_t pair) { return pair != 0 ? std::optional<uint16_t>(pair) : std::nullopt; }

std::optional<uint16_t> keyOf(PcKey key, PcModifiers mods = {}) { return given(biosKey(key, mods)); }

uint16_t plainKey(uint8_t scan) { return biosKey({scan}, {}); }

// A control code is Ctrl with the key of the character 40h above it
// (Ctrl-@ is Ctrl-2, Ctrl-^ Ctrl-6), except for the codes that keys of
// their own send.
uint16_t controlKey(uint8_t c) {
  switch (c) {
    case 0x08:
    case 0x7F:
      return plainKey(kScanBackspace);  // terminals send either for Backspace
    case 0x09:
      return plainKey(kScanTab);
    case 0x0A:  // a terminal whose Enter sends a line feed
    case 0x0D:
      return plainKey(kScanEnter);
    default:
      return biosKey({usScanCode(static_cast<char>(c + 0x40))}, {.ctrl = true});
  }
}

// Alt with a printable key. With punctuation other than - and = the PC's
// service 00h has no code; the terminal gives the key's scan code alone,
// as the enhanced service does.
uint16_t altKey(uint8_t c) {
  uint8_t scan = usScanCode(static_cast<char>(c));
  uint16_t key = biosKey({scan}, {.alt = true});
  return key != 0 ? key : static_cast<uint16_t>(scan << 8);
}

// The modifier parameter of xterm's sequences: 1 + (Shift 1, Alt 2, Ctrl 4,
// Meta 8). Meta counts as Alt.
PcModifiers modifiersOf(int parameter) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  return {.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 10) != 0};
}

// A cursor-pad key, named by its scan code: the grey keys, which Num Lock
// does not change.
std::optional<uint16_t> cursorKey(uint8_t scan, PcModifiers mods) { return keyOf({scan, true}, mods); }

// F1 to F12.
std::optional<uint16_t> functionKey(int n, PcModifiers mods) {
  if (n < 1 || n > 12) return std::nullopt;
  return keyOf({static_cast<uint8_t>(n <= 10 ? kScanF1 + n - 1 : kScanF11 + n - 11)}, mods);
}

// A key of the numeric keypad, by the character it types with Num Lock on.
std::optional<uint16_t> keypadKey(char c) {
  static constexpr PcKey kKeypad[] = {
      {kScanHome},  {kScanUp},         {kScanPgUp},        {kScanKeypadMinus}, {kScanLeft}, {kScanKeypadCentre},
      {kScanRight}, {kScanKeypadPlus}, {kScanEnd},         {kScanDown},        {kScanPgDn}, {kScanIns},
      {kScanDel},   {kScanKeypadStar}, {kScanSlash, true}, {kScanEnter, true},
  };
  for (PcKey key : kKeypad) {
    uint16_t pair = biosKey(key, {.numLock = true});
    if ((pair & 0xFF) == static_cast<uint8_t>(c)) return pair;
  }
  return std::nullopt;
}

// The keys that CSI and SS3 sequences share: cursor pad and keypad 5.
std::optional<uint16_t> cursorPadKey(uint8_t final, PcModifiers mods) {
  switch (final) {
    case 'A':
      return cursorKey(kScanUp, mods);
    case 'B':
      return cursorKey(kScanDown, mods);
    case 'C':
      return cursorKey(kScanRight, mods);
    case 'D':
      return cursorKey(kScanLeft, mods);
    case 'H':
      return cursorKey(kScanHome, mods);
    case 'F':
      return cursorKey(kScanEnd, mods);
    case 'E':
    case 'G':
      return keyOf({kScanKeypadCentre}, mods);
    default:
      return std::nullopt;
  }
}

// ESC [ number ~ : the editing pad and the function keys. The Linux console
// sends F11 and F12 for Shift-F1 and Shift-F2, and it and rxvt send F13 to
// F20 for Shift-F3 to Shift-F10.
std::optional<uint16_t> tildeKey(int number, PcModifiers mods, KeyDialect dialect) {
  switch (number) {
    case 1:
    case 7:
      return cursorKey(kScanHome, mods);
    case 2:
      return cursorKey(kScanIns, mods);
    case 3:
      return cursorKey(kScanDel, mods);
    case 4:
    case 8:
      return cursorKey(kScanEnd, mods);
    case 5:
      return cursorKey(kScanPgUp, mods);
    case 6:
      return cursorKey(kScanPgDn, mods);
  }
  static constexpr int kFunction[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  static constexpr int kShifted[] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  if (dialect == KeyDialect::LinuxConsole || number > 24) {
    for (int n = 1; n <= 10; ++n) {
      if (kShifted[n - 1] == number) return functionKey(n, {.shift = true, .ctrl = mods.ctrl, .alt = mods.alt});
    }
  }
  for (int n = 1; n <= 12; ++n) {
    if (kFunction[n - 1] == number) return functionKey(n, mods);
  }
  return std::nullopt;
}

std::optional<uint16_t> csiKey(uint8_t final, const int* params, KeyDialect dialect) {
  PcModifiers mods = modifiersOf(params[1]);
  if (final == '~') return tildeKey(params[0], mods, dialect);
  if (final == 'Z') return keyOf({kScanTab}, {.shift = true});
  if (final >= 'P' && final <= 'S') return functionKey(final - 'P' + 1, mods);
  return cursorPadKey(final, mods);
}

// ESC O: function keys F1-F4 and, in keypad transmit mode, the cursor and
// numeric keypads. An older form puts the modifier right after the O.
std::optional<uint16_t> ss3Key(uint8_t final, const int* params, int count, KeyDialect dialect) {
  PcModifiers mods = modifiersOf(count == 1 ? params[0] : params[1]);
  if (final == 'M') return keypadKey('\r');
  if (final >= 'p' && final <= 'y') return keypadKey(static_cast<char>('0' + final - 'p'));
  if (final == 'n') return keypadKey('.');
  if (dialect == KeyDialect::LinuxConsole) {
    switch (final) {
      case 'l':
        return keypadKey('+');
      case 'S':
        return keypadKey('-');
      case 'R':
        return keypadKey('*');
      case 'Q':
        return keypadKey('/');
      case 'P':
        return std::nullopt;
    }
  } else {
    switch (final) {
      case 'k':
        return keypadKey('+');
      case 'm':
        return keypadKey('-');
      case 'j':
        return keypadKey('*');
      case 'o':
        return keypadKey('/');
    }
    if (final >= 'P' && final <= 'S') return functionKey(final - 'P' + 1, mods);
  }
  return cursorPadKey(final, mods);
}

DecodedKey gotKey(size_t length, std::optional<uint16_t> key) {
  if (!key) return {DecodedKey::Kind::Dropped, length, 0};
  return {DecodedKey::Kind::Key, length, *key};
}

DecodedKey dropped(size_t length) { return {DecodedKey::Kind::Dropped, length, 0}; }

DecodedKey incomplete() { return {DecodedKey::Kind::Incomplete, 0, 0}; }

// ESC [ or ESC O and what follows: parameters (digits and ';'), then a final
// byte. Anything else that fits the general form is dropped whole.
DecodedKey controlSequence(std::string_view in, bool complete, const KeyInput& terminal) {
  bool ss3 = in[1] == 'O';
  if (in.size() == 2) return complete ? gotKey(2, altKey(in[1])) : incomplete();
  if (!ss3 && in[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ A to E
    if (in.size() == 3) return complete ? dropped(3) : incomplete();
    uint8_t final = in[3];
    return gotKey(4, final >= 'A' && final <= 'E' ? functionKey(final - 'A' + 1, {}) : std::nullopt);
  }

  int params[3] = {0, 0, 0};
  int index = 0;
  bool numeric = true;
  size_t i = 2;
  for (; i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F; ++i) {
    char c = in[i];
    if (c >= '0' && c <= '9') {
      int& p = params[index];
      p = p > 9999 ? p : p * 10 + (c - '0');
    } else if (c == ';' && index < 2) {
      ++index;
    } else {
      numeric = false;
    }
  }
  for (; i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F; ++i) numeric = false;
  if (i >= kLongestSequence) return dropped(i);
  if (i == in.size()) return complete ? dropped(i) : incomplete();
  auto final = static_cast<uint8_t>(in[i]);
  if (final < 0x40 || final > 0x7E) return dropped(i);  // cut short; the byte is a key of its own
  if (!numeric || index > 1) return dropped(i + 1);
  int count = i > 2 ? index + 1 : 0;
  return gotKey(i + 1, ss3 ? ss3Key(final, params, count, terminal.dialect) : csiKey(final, params, terminal.dialect));
}

DecodedKey escape(std::string_view in, bool complete, const KeyInput& terminal) {
  if (in.size() == 1) return complete ? gotKey(1, plainKey(kScanEsc)) : incomplete();
  auto next = static_cast<uint8_t>(in[1]);
  if (next == '[' || next == 'O') return controlSequence(in, complete, terminal);
  if (printable(next)) return gotKey(2, altKey(next));  // Alt sent as an Esc prefix
  return gotKey(1, plainKey(kScanEsc));                 // Esc, then whatever follows as a key of its own
}

DecodedKey highByte(std::string_view in, bool complete, const KeyInput& terminal) {
  auto lead = static_cast<uint8_t>(in[0]);
  if (terminal.utf8) {
    size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
    if (need > 0) {
      char32_t c = lead & (0x7F >> need);
      size_t i = 1;
      for (; i < need && i < in.size() && (static_cast<uint8_t>(in[i]) & 0xC0) == 0x80; ++i) {
        c = c << 6 | (static_cast<uint8_t>(in[i]) & 0x3F);
      }
      if (i == in.size() && i < need && !complete) return incomplete();
      bool valid = i == need && !(need == 3 && c < 0x800) && !(need == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                   !(c >= 0xD800 && c <= 0xDFFF);
      // A character outside ASCII, typed on a national layout.
      if (valid) return gotKey(need, given(typedKey(c)));
    }
  }
  // Not a character: the high bit is the meta bit that some terminals set
  // for Alt. A stray UTF-8 continuation byte is no key at all.
  auto plain = static_cast<uint8_t>(lead & 0x7F);
  bool meta = printable(plain) && !(terminal.utf8 && lead < 0xC0);
  return meta ? gotKey(1, altKey(plain)) : dropped(1);
}

}  // namespace

DecodedKey decodeKey(std::string_view input, bool complete, const KeyInput& terminal) {
  auto first = static_cast<uint8_t>(input[0]);
  if (first == 0x1B) return escape(input, complete, terminal);
  if (printable(first)) return gotKey(1, typedKey(first));
  if (first < 0x20 || first == 0x7F) return gotKey(1, controlKey(first));
  return highByte(input, complete, terminal);
}

}  // namespace qmx::pc
