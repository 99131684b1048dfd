/*
 * Turns SDL's key events into key actions. A key press either gives its action at once, from the
 * key's place or letter, and has the text after it dropped, or gives nothing and leaves the key to
 * the text event that follows. Digits typed on the keypad with Alt held are gathered from press to
 * press and sent when Alt goes up. The events must therefore come in the order SDL reports them,
 * as both the dropping and the gathering depend on what came before.
 */
#include "pc/window/keys.h"

#include <algorithm>

#include "pc/keyboard.h"

namespace qmx::pc {

namespace {

// The keys of the typing area by the character their US key types.
struct TypingPlace {
  SDL_Scancode scancode;
  char character;
};
constexpr TypingPlace kTyping[] = {
    {SDL_SCANCODE_MINUS, '-'},        {SDL_SCANCODE_EQUALS, '='},      {SDL_SCANCODE_LEFTBRACKET, '['},
    {SDL_SCANCODE_RIGHTBRACKET, ']'}, {SDL_SCANCODE_BACKSLASH, '\\'},  {SDL_SCANCODE_NONUSHASH, '\\'},
    {SDL_SCANCODE_SEMICOLON, ';'},    {SDL_SCANCODE_APOSTROPHE, '\''}, {SDL_SCANCODE_GRAVE, '`'},
    {SDL_SCANCODE_COMMA, ','},        {SDL_SCANCODE_PERIOD, '.'},      {SDL_SCANCODE_SLASH, '/'},
    {SDL_SCANCODE_SPACE, ' '},
};

struct Place {
  SDL_Scancode scancode;
  PcKey key;
};
// Keys that share a scan code differ by the extended flag: Home and the keypad's 7 are both
// kScanHome, and only Home is extended. Both Alt keys carry kScanLeftAlt, so a test of the scan
// code alone finds either.
constexpr Place kPlaces[] = {
    {SDL_SCANCODE_ESCAPE, {kScanEsc}},
    {SDL_SCANCODE_BACKSPACE, {kScanBackspace}},
    {SDL_SCANCODE_TAB, {kScanTab}},
    {SDL_SCANCODE_RETURN, {kScanEnter}},
    {SDL_SCANCODE_CAPSLOCK, {kScanCapsLock}},
    {SDL_SCANCODE_F11, {kScanF11}},
    {SDL_SCANCODE_F12, {kScanF12}},
    {SDL_SCANCODE_PRINTSCREEN, {kScanKeypadStar, true}},
    {SDL_SCANCODE_SCROLLLOCK, {kScanScrollLock}},
    {SDL_SCANCODE_INSERT, {kScanIns, true}},
    {SDL_SCANCODE_HOME, {kScanHome, true}},
    {SDL_SCANCODE_PAGEUP, {kScanPgUp, true}},
    {SDL_SCANCODE_DELETE, {kScanDel, true}},
    {SDL_SCANCODE_END, {kScanEnd, true}},
    {SDL_SCANCODE_PAGEDOWN, {kScanPgDn, true}},
    {SDL_SCANCODE_RIGHT, {kScanRight, true}},
    {SDL_SCANCODE_LEFT, {kScanLeft, true}},
    {SDL_SCANCODE_DOWN, {kScanDown, true}},
    {SDL_SCANCODE_UP, {kScanUp, true}},
    {SDL_SCANCODE_NUMLOCKCLEAR, {kScanNumLock}},
    {SDL_SCANCODE_KP_DIVIDE, {kScanSlash, true}},
    {SDL_SCANCODE_KP_MULTIPLY, {kScanKeypadStar}},
    {SDL_SCANCODE_KP_MINUS, {kScanKeypadMinus}},
    {SDL_SCANCODE_KP_PLUS, {kScanKeypadPlus}},
    {SDL_SCANCODE_KP_ENTER, {kScanEnter, true}},
    {SDL_SCANCODE_KP_1, {kScanEnd}},
    {SDL_SCANCODE_KP_2, {kScanDown}},
    {SDL_SCANCODE_KP_3, {kScanPgDn}},
    {SDL_SCANCODE_KP_4, {kScanLeft}},
    {SDL_SCANCODE_KP_5, {kScanKeypadCentre}},
    {SDL_SCANCODE_KP_6, {kScanRight}},
    {SDL_SCANCODE_KP_7, {kScanHome}},
    {SDL_SCANCODE_KP_8, {kScanUp}},
    {SDL_SCANCODE_KP_9, {kScanPgUp}},
    {SDL_SCANCODE_KP_0, {kScanIns}},
    {SDL_SCANCODE_KP_PERIOD, {kScanDel}},
    {SDL_SCANCODE_NONUSBACKSLASH, {0x56}},
    {SDL_SCANCODE_LCTRL, {kScanLeftCtrl}},
    {SDL_SCANCODE_LSHIFT, {kScanLeftShift}},
    {SDL_SCANCODE_LALT, {kScanLeftAlt}},
    {SDL_SCANCODE_RCTRL, {kScanLeftCtrl, true}},
    {SDL_SCANCODE_RSHIFT, {kScanRightShift}},
    {SDL_SCANCODE_RALT, {kScanLeftAlt, true}},
};

// SDL's keypad codes lie in two ranges and two single codes, so one comparison of bounds would
// miss some.
bool isKeypad(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD) ||
         (scancode >= SDL_SCANCODE_KP_00 && scancode <= SDL_SCANCODE_KP_HEXADECIMAL) ||
         scancode == SDL_SCANCODE_KP_EQUALS || scancode == SDL_SCANCODE_KP_COMMA;
}

// The digit of a keypad digit key, or -1.
int keypadDigit(SDL_Scancode scancode) {
  // SDL numbers the keypad 1 to 9 and then 0, so 0 needs its own case.
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return 1 + (scancode - SDL_SCANCODE_KP_1);
  return scancode == SDL_SCANCODE_KP_0 ? 0 : -1;
}

// A key that types a printable character on a US keyboard, or one the PC
// has not (a national key): what it types is the layout's business.
bool typesText(SDL_Scancode scancode) {
  // Keypad keys go by place even where they show a digit or a sign, so their text must not be
  // awaited as well.
  if (isKeypad(scancode)) return false;
  PcKey key = pcKeyOf(scancode);
  return key.scan == 0 || key.scan == 0x56 || (!key.extended && usCharacter(key.scan, false) != 0);
}

// Appends the pair of each character of the text that has one.
void typeText(std::string_view utf8, std::vector<KeyAction>* out) {
  size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<uint8_t>(utf8[i]);
    // The lead byte tells the length of the UTF-8 sequence. A stray continuation byte, 0x80 to
    // 0xBF, counts as one character of its own value, so the walk moves on in every case.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The mask keeps the lead byte's payload bits. For the bytes C3 A9 the length is 2, the mask
    // 0x1F leaves 3, and the next byte adds 0x29, giving 0xE9. A sequence cut short ends with the
    // text, without reading past it.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) c = c << 6 | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
    i += length;
    // A character without a key pair gives 0 and is left out; the rest of the text still counts.
    if (uint16_t key = typedKey(c)) out->push_back({KeyAction::Kind::Key, key});
  }
}

}  // namespace

// Letters, digits and F1 to F10 are runs in SDL's numbering and are computed; the other keys are
// looked up in the two tables.
PcKey pcKeyOf(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return {usScanCode(static_cast<char>('a' + (scancode - SDL_SCANCODE_A)))};
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) {
    // The key 0 lies nine after 1 and so gets 0x0B.
    return {static_cast<uint8_t>(0x02 + (scancode - SDL_SCANCODE_1))};  // 1 to 9, then 0
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) {
    return {static_cast<uint8_t>(kScanF1 + (scancode - SDL_SCANCODE_F1))};
  }
  for (const TypingPlace& place : kTyping) {
    if (place.scancode == scancode) return {usScanCode(place.character)};
  }
  for (const Place& place : kPlaces) {
    if (place.scancode == scancode) return place.key;
  }
  return {0};
}

// Adds at most one action. The order of the tests matters: the special combinations come before
// the general Ctrl and Alt cases, which would otherwise send them on as ordinary keys.
void KeyboardInput::keyDown(SDL_Scancode scancode, SDL_Keycode layoutKey, uint16_t mods, std::vector<KeyAction>* out) {
  PcModifiers pc = {.shift = (mods & KMOD_SHIFT) != 0,
                    .ctrl = (mods & KMOD_CTRL) != 0,
                    .alt = (mods & KMOD_ALT) != 0,
                    .numLock = (mods & KMOD_NUM) != 0,
                    .capsLock = (mods & KMOD_CAPS) != 0};
  bool letter = layoutKey >= SDLK_a && layoutKey <= SDLK_z;
  // Set before the early return below, so that text sent for an Alt digit is dropped too.
  dropText_ = true;
  if (int digit = keypadDigit(scancode); pc.alt && !pc.ctrl && digit >= 0) {
    // Typing 3, 2, 1 gives 3, then 32, then 321 modulo 256, which is 65, the letter A. The max
    // turns the -1 of an empty code into 0.
    altCode_ = (std::max(altCode_, 0) * 10 + digit) % 256;
    return;
  }
  // Alt itself is spared, since its own repeats while held would otherwise wipe out the digits
  // typed so far.
  if (pcKeyOf(scancode).scan != kScanLeftAlt) altCode_ = -1;  // another key starts over
  if (scancode == SDL_SCANCODE_PRINTSCREEN || scancode == SDL_SCANCODE_SYSREQ) {
    out->push_back({KeyAction::Kind::PrintScreen});
  } else if (pc.alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    out->push_back({KeyAction::Kind::ToggleFullscreen});
  } else if (pc.ctrl && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK)) {
    out->push_back({KeyAction::Kind::CtrlBreak});
  } else if (pc.ctrl && !pc.alt && layoutKey == SDLK_c) {
    // Goes by the letter of the player's layout, not by the key's place, like the other letters
    // with Ctrl.
    out->push_back({KeyAction::Kind::CtrlC});
  } else if ((pc.ctrl || pc.alt) && letter) {
    // Ctrl and Alt with a letter mean the letter the key shows.
    PcKey key = {usScanCode(static_cast<char>(layoutKey))};
    if (uint16_t pair = biosKey(key, pc)) out->push_back({KeyAction::Kind::Key, pair});
  } else if (pc.ctrl || pc.alt || !typesText(scancode)) {
    // A pair of 0 means that the combination gives no key, and nothing is added.
    if (uint16_t pair = biosKey(pcKeyOf(scancode), pc)) out->push_back({KeyAction::Kind::Key, pair});
  } else {
    dropText_ = false;  // the text that comes next is the key
  }
}

// Letting go of either Alt ends the code. The release of another key leaves it as it is, so digits
// can be pressed and released in turn while Alt stays down.
void KeyboardInput::keyUp(SDL_Scancode scancode, std::vector<KeyAction>* out) {
  otherEvent();
  if (pcKeyOf(scancode).scan != kScanLeftAlt || altCode_ < 0) return;
  // Code 0 gives nothing: the keyboard buffer takes no empty key.
  if (altCode_ != 0) out->push_back({KeyAction::Kind::Key, static_cast<uint16_t>(altCode_)});
  // Cleared for code 0 as well, so that the next Alt code starts from nothing.
  altCode_ = -1;
}

void KeyboardInput::text(std::string_view utf8, std::vector<KeyAction>* out) {
  // The flag stays set here, so that several text events after one such key are all dropped; the
  // next key or other event decides anew.
  if (dropText_) return;
  typeText(utf8, out);
}

}  // namespace qmx::pc
