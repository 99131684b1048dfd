#include "pc/terminal/keys.h"

#include <optional>

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace qmx::pc {

namespace {

constexpr uint16_t pcKey(int scan, int character) { return static_cast<uint16_t>(scan << 8 | character); }

constexpr uint16_t kEsc = pcKey(0x01, 0x1B);
constexpr uint16_t kEnter = pcKey(0x1C, 0x0D);
constexpr uint16_t kBackspace = pcKey(0x0E, 0x08);
constexpr uint16_t kTab = pcKey(0x0F, 0x09);
constexpr uint16_t kShiftTab = pcKey(0x0F, 0x00);
constexpr uint16_t kKeypadCentre = pcKey(0x4C, 0x00);

// Sequences longer than this are junk, whatever follows.
constexpr size_t kLongestSequence = 32;

bool printable(uint8_t c) { return c >= 0x20 && c < 0x7F; }

uint16_t controlKey(uint8_t c) {
  switch (c) {
    case 0x00: return pcKey(0x03, 0x00);  // Ctrl-2, which the terminal sends for Ctrl-@ and Ctrl-Space
    case 0x08:
    case 0x7F: return kBackspace;  // terminals send either for Backspace
    case 0x09: return kTab;
    case 0x0A:                      // a terminal whose Enter sends a line feed
    case 0x0D: return kEnter;
    case 0x1C: return pcKey(0x2B, c);  // Ctrl-backslash
    case 0x1D: return pcKey(0x1B, c);  // Ctrl-]
    case 0x1E: return pcKey(0x07, c);  // Ctrl-6
    case 0x1F: return pcKey(0x0C, c);  // Ctrl-minus
    default: return pcKey(usScanCode(static_cast<char>('a' + c - 1)), c);  // Ctrl+letter
  }
}

// Alt with a printable key gives its scan code and no character, except on
// the digit row, which has scan codes of its own for Alt (78h to 83h).
uint16_t altKey(uint8_t c) {
  uint8_t scan = usScanCode(static_cast<char>(c));
  if (scan >= 0x02 && scan <= 0x0D) return pcKey(scan + 0x76, 0);
  if (c == ' ') return pcKey(0x39, ' ');
  return pcKey(scan, 0);
}

struct Modifiers {
  bool shift;
  bool alt;
  bool ctrl;
};

// The modifier parameter of xterm's sequences: 1 + (Shift 1, Alt 2, Ctrl 4,
// Meta 8). Meta counts as Alt.
Modifiers modifiersOf(int parameter) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

// A cursor-pad key, named by its unshifted scan code. Shift changes nothing
// on these keys; Ctrl has codes for six of them; Alt has none that the
// keyboard service of this BIOS returns.
std::optional<uint16_t> cursorKey(uint8_t scan, Modifiers mods) {
  if (mods.alt) return std::nullopt;
  if (!mods.ctrl) return pcKey(scan, 0);
  static constexpr struct {
    uint8_t scan;
    uint8_t ctrlScan;
  } kCtrl[] = {{0x4B, 0x73}, {0x4D, 0x74}, {0x4F, 0x75}, {0x51, 0x76}, {0x47, 0x77}, {0x49, 0x84}};
  for (const auto& c : kCtrl) {
    if (c.scan == scan) return pcKey(c.ctrlScan, 0);
  }
  return std::nullopt;
}

// F1 to F10 in their four forms; when several modifiers are held, Alt wins
// over Ctrl and Ctrl over Shift, as in the BIOS. F11 and F12 give nothing.
std::optional<uint16_t> functionKey(int n, Modifiers mods) {
  if (n < 1 || n > 10) return std::nullopt;
  int first = mods.alt ? 0x68 : mods.ctrl ? 0x5E : mods.shift ? 0x54 : 0x3B;
  return pcKey(first + n - 1, 0);
}

// A key of the numeric keypad, by the character it types (Num Lock on).
std::optional<uint16_t> keypadKey(char c) {
  static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (c >= '0' && c <= '9') return pcKey(kDigitScan[c - '0'], c);
  switch (c) {
    case '+': return pcKey(0x4E, c);
    case '-': return pcKey(0x4A, c);
    case '*': return pcKey(0x37, c);
    case '/': return pcKey(0x35, c);
    case '.': return pcKey(0x53, c);
    case '\r': return kEnter;
    default: return std::nullopt;
  }
}

// The keys that CSI and SS3 sequences share: cursor pad and keypad 5.
std::optional<uint16_t> cursorPadKey(uint8_t final, Modifiers mods) {
  switch (final) {
    case 'A': return cursorKey(0x48, mods);
    case 'B': return cursorKey(0x50, mods);
    case 'C': return cursorKey(0x4D, mods);
    case 'D': return cursorKey(0x4B, mods);
    case 'H': return cursorKey(0x47, mods);
    case 'F': return cursorKey(0x4F, mods);
    case 'E':
    case 'G': return mods.alt || mods.ctrl ? std::nullopt : std::optional<uint16_t>(kKeypadCentre);
    default: return std::nullopt;
  }
}

// ESC [ number ~ : the editing pad and the function keys. The Linux console
// sends F11 and F12 for Shift-F1 and Shift-F2, and it and rxvt send F13 to
// F20 for Shift-F3 to Shift-F10.
std::optional<uint16_t> tildeKey(int number, Modifiers mods, KeyDialect dialect) {
  switch (number) {
    case 1:
    case 7: return cursorKey(0x47, mods);
    case 2: return cursorKey(0x52, mods);
    case 3: return cursorKey(0x53, mods);
    case 4:
    case 8: return cursorKey(0x4F, mods);
    case 5: return cursorKey(0x49, mods);
    case 6: return cursorKey(0x51, mods);
  }
  static constexpr int kFunction[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  static constexpr int kShifted[] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
  if (dialect == KeyDialect::LinuxConsole || number > 24) {
    for (int n = 1; n <= 10; ++n) {
      if (kShifted[n - 1] == number) return functionKey(n, {true, mods.alt, mods.ctrl});
    }
  }
  for (int n = 1; n <= 12; ++n) {
    if (kFunction[n - 1] == number) return functionKey(n, mods);
  }
  return std::nullopt;
}

std::optional<uint16_t> csiKey(uint8_t final, const int* params, KeyDialect dialect) {
  Modifiers mods = modifiersOf(params[1]);
  if (final == '~') return tildeKey(params[0], mods, dialect);
  if (final == 'Z') return kShiftTab;
  if (final >= 'P' && final <= 'S') return functionKey(final - 'P' + 1, mods);
  return cursorPadKey(final, mods);
}

// ESC O: function keys F1-F4 and, in keypad transmit mode, the cursor and
// numeric keypads. An older form puts the modifier right after the O.
std::optional<uint16_t> ss3Key(uint8_t final, const int* params, int count, KeyDialect dialect) {
  Modifiers mods = modifiersOf(count == 1 ? params[0] : params[1]);
  if (final == 'M') return kEnter;
  if (final >= 'p' && final <= 'y') return keypadKey(static_cast<char>('0' + final - 'p'));
  if (final == 'n') return keypadKey('.');
  if (dialect == KeyDialect::LinuxConsole) {
    switch (final) {
      case 'l': return keypadKey('+');
      case 'S': return keypadKey('-');
      case 'R': return keypadKey('*');
      case 'Q': return keypadKey('/');
      case 'P': return std::nullopt;
    }
  } else {
    switch (final) {
      case 'k': return keypadKey('+');
      case 'm': return keypadKey('-');
      case 'j': return keypadKey('*');
      case 'o': return keypadKey('/');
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
  if (in.size() == 1) return complete ? gotKey(1, kEsc) : incomplete();
  auto next = static_cast<uint8_t>(in[1]);
  if (next == '[' || next == 'O') return controlSequence(in, complete, terminal);
  if (printable(next)) return gotKey(2, altKey(next));  // Alt sent as an Esc prefix
  return gotKey(1, kEsc);  // Esc, then whatever follows as a key of its own
}

// A character outside ASCII, typed on a national layout: the PC gives it
// with scan code 0, as when it is typed with Alt and the keypad.
std::optional<uint16_t> typedCharacter(char32_t c) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (cp437ToUnicode(static_cast<uint8_t>(code)) == c) return pcKey(0, code);
  }
  return std::nullopt;
}

DecodedKey highByte(std::string_view in, bool complete, const KeyInput& terminal) {
  auto lead = static_cast<uint8_t>(in[0]);
  if (terminal.utf8) {
    size_t need = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (need > 0) {
      char32_t c = lead & (0x7F >> need);
      size_t i = 1;
      for (; i < need && i < in.size() && (static_cast<uint8_t>(in[i]) & 0xC0) == 0x80; ++i) {
        c = c << 6 | (static_cast<uint8_t>(in[i]) & 0x3F);
      }
      if (i == in.size() && i < need && !complete) return incomplete();
      bool valid = i == need && !(need == 3 && c < 0x800) && !(need == 4 && (c < 0x10000 || c > 0x10FFFF)) &&
                   !(c >= 0xD800 && c <= 0xDFFF);
      if (valid) return gotKey(need, typedCharacter(c));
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
  if (printable(first)) return gotKey(1, pcKey(usScanCode(static_cast<char>(first)), first));
  if (first < 0x20 || first == 0x7F) return gotKey(1, controlKey(first));
  return highByte(input, complete, terminal);
}

}  // namespace qmx::pc
