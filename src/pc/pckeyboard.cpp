#include "pc/pckeyboard.h"

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace qmx::pc {

namespace {

constexpr uint16_t pair(int scan, int character) { return static_cast<uint16_t>(scan << 8 | character); }

constexpr uint16_t kNone = 0;

bool isLetter(char c) { return c >= 'a' && c <= 'z'; }

// The keys that type a character: letters, digits, punctuation and Space.
// Alt gives the letters their scan code alone and the digit row, - and =
// codes of their own (78h to 83h); Alt with the other punctuation keys is
// one of the enhanced keyboard's additions, which service 00h discards.
// Ctrl makes control codes of the letters and of the few keys whose
// character has one.
uint16_t typingKey(uint8_t scan, char plain, PcModifiers mods) {
  if (mods.alt) {
    if (isLetter(plain)) return pair(scan, 0);
    if (scan >= 0x02 && scan <= 0x0D) return pair(scan + 0x76, 0);
    return scan == kScanSpace ? pair(scan, ' ') : kNone;
  }
  if (mods.ctrl) {
    if (isLetter(plain)) return pair(scan, plain - 'a' + 1);
    switch (plain) {
      case '2':
        return pair(scan, 0x00);  // NUL, the character of Ctrl-@
      case '6':
        return pair(scan, 0x1E);  // Ctrl-^
      case '-':
        return pair(scan, 0x1F);  // Ctrl-_
      case '[':
        return pair(scan, 0x1B);
      case '\\':
        return pair(scan, 0x1C);
      case ']':
        return pair(scan, 0x1D);
      case ' ':
        return pair(scan, ' ');
      default:
        return kNone;
    }
  }
  bool shifted = isLetter(plain) ? mods.shift != mods.capsLock : mods.shift;
  return pair(scan, usCharacter(scan, shifted));
}

// Ctrl with six of the cursor keys has codes of its own; with the others
// only the enhanced service has one.
uint16_t ctrlCursorKey(uint8_t scan) {
  switch (scan) {
    case kScanLeft:
      return pair(0x73, 0);
    case kScanRight:
      return pair(0x74, 0);
    case kScanEnd:
      return pair(0x75, 0);
    case kScanPgDn:
      return pair(0x76, 0);
    case kScanHome:
      return pair(0x77, 0);
    case kScanPgUp:
      return pair(0x84, 0);
    default:
      return kNone;
  }
}

bool isCursorPadKey(uint8_t scan) {
  return scan >= kScanHome && scan <= kScanDel && scan != kScanKeypadMinus && scan != kScanKeypadPlus;
}

// The keypad's digit keys and its point: digits when Num Lock is on (Shift
// turns them back into cursor keys for as long as it is held), cursor keys
// when it is off (Shift types the digits). The grey cursor keys are always
// cursor keys. Alt with the keypad's digits composes a character code, which
// is no key by itself.
uint16_t cursorPadKey(PcKey key, PcModifiers mods) {
  if (mods.alt) return kNone;
  if (mods.ctrl) return ctrlCursorKey(key.scan);
  if (!key.extended && mods.numLock != mods.shift) {
    static constexpr char kTyped[] = "789-456+1230.";
    return pair(key.scan, kTyped[key.scan - kScanHome]);
  }
  return pair(key.scan, 0);
}

// F1 to F10: a block of ten codes each for plain, Shift, Ctrl and Alt; when
// several are held, Alt wins over Ctrl and Ctrl over Shift.
uint16_t functionKey(uint8_t scan, PcModifiers mods) {
  int first = mods.alt ? 0x68 : mods.ctrl ? 0x5E : mods.shift ? 0x54 : kScanF1;
  return pair(first + scan - kScanF1, 0);
}

// The keys that act rather than type. The keypad's Enter and / give what
// the main keys give: service 00h hides the difference. Alt with any of
// them, and Ctrl with Tab, keypad / and the keypad's arithmetic keys, are
// enhanced-keyboard codes that service 00h discards.
uint16_t controlKey(PcKey key, PcModifiers mods) {
  if (key.extended && key.scan == kScanKeypadStar) {
    // Print Screen prints; Ctrl with it gives the old keyboard's Ctrl-PrtSc.
    return mods.ctrl && !mods.alt ? pair(0x72, 0) : kNone;
  }
  if (mods.alt) return kNone;
  switch (key.scan) {
    case kScanEsc:
      return pair(key.scan, 0x1B);
    case kScanBackspace:
      return pair(key.scan, mods.ctrl ? 0x7F : 0x08);
    case kScanTab:
      return mods.ctrl ? kNone : pair(key.scan, mods.shift ? 0 : 0x09);
    case kScanEnter:
      return pair(key.scan, mods.ctrl ? 0x0A : 0x0D);
    case kScanSlash:
      return mods.ctrl ? kNone : pair(key.scan, '/');
    case kScanKeypadStar:
      return mods.ctrl ? kNone : pair(key.scan, '*');
    case kScanKeypadMinus:
      return mods.ctrl ? kNone : pair(key.scan, '-');
    case kScanKeypadPlus:
      return mods.ctrl ? kNone : pair(key.scan, '+');
    default:
      return kNone;
  }
}

}  // namespace

uint16_t biosKey(PcKey key, PcModifiers mods) {
  uint8_t scan = key.scan;
  if (key.extended && scan != kScanEnter && scan != kScanSlash && scan != kScanKeypadStar && !isCursorPadKey(scan)) {
    return kNone;  // the right Ctrl and Alt, and what else the prefix names
  }
  if (!key.extended) {
    if (char plain = usCharacter(scan, false)) return typingKey(scan, plain, mods);
  }
  if (scan >= kScanF1 && scan < kScanF1 + 10) return functionKey(scan, mods);
  if (isCursorPadKey(scan)) return cursorPadKey(key, mods);
  return controlKey(key, mods);
}

uint16_t typedKey(char32_t c) {
  if (c >= 0x20 && c < 0x7F) {
    auto ascii = static_cast<char>(c);
    return pair(usScanCode(ascii), ascii);
  }
  for (int code = 0x80; code <= 0xFF; ++code) {
    if (cp437ToUnicode(static_cast<uint8_t>(code)) == c) return pair(0, code);
  }
  return kNone;
}

}  // namespace qmx::pc
