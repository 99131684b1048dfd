/*
 * Decides what one key press means to the PC program, without keeping any state between calls. The
 * page's events come straight to webKeyDown, while touch names first pass through touchKeyEvent,
 * which builds an event of the same form. webKeyDown weighs the character the key shows against
 * its place, which pcKeyOfCode looks up, and the order of its tests settles which of the two wins.
 * Text is passed as views, so the strings behind an event must outlive the call.
 */
#include "pc/web/keys.h"

#include "pc/keyboard.h"

namespace qmx::pc {

namespace {

// The keys named by the character they type on a US keyboard.
struct TypingPlace {
  std::string_view code;
  char character;
};
// Only the character is kept here; pcKeyOfCode derives the scan code from it with usScanCode.
constexpr TypingPlace kTyping[] = {
    {"Minus", '-'},     {"Equal", '='},  {"BracketLeft", '['}, {"BracketRight", ']'},
    {"Semicolon", ';'}, {"Quote", '\''}, {"Backquote", '`'},   {"Backslash", '\\'},
    {"Comma", ','},     {"Period", '.'}, {"Slash", '/'},       {"Space", ' '},
};

// The other keys, by their place.
struct Place {
  std::string_view code;
  PcKey key;
};
// The second value marks an extended key. It is all that tells Home from Numpad7, which share a
// scan code, and webKeyDown relies on it to leave NumpadEnter and NumpadDivide out of the Num Lock
// reading.
constexpr Place kPlaces[] = {
    {"Escape", {kScanEsc}},
    {"Backspace", {kScanBackspace}},
    {"Tab", {kScanTab}},
    {"Enter", {kScanEnter}},
    {"NumpadEnter", {kScanEnter, true}},
    {"ControlLeft", {kScanLeftCtrl}},
    {"ControlRight", {kScanLeftCtrl, true}},
    {"ShiftLeft", {kScanLeftShift}},
    {"ShiftRight", {kScanRightShift}},
    {"AltLeft", {kScanLeftAlt}},
    {"AltRight", {kScanLeftAlt, true}},
    {"CapsLock", {kScanCapsLock}},
    {"NumLock", {kScanNumLock}},
    {"ScrollLock", {kScanScrollLock}},
    {"IntlBackslash", {0x56}},
    {"F11", {kScanF11}},
    {"F12", {kScanF12}},
    {"NumpadDivide", {kScanSlash, true}},
    {"NumpadMultiply", {kScanKeypadStar}},
    {"NumpadSubtract", {kScanKeypadMinus}},
    {"NumpadAdd", {kScanKeypadPlus}},
    {"Numpad7", {kScanHome}},
    {"Numpad8", {kScanUp}},
    {"Numpad9", {kScanPgUp}},
    {"Numpad4", {kScanLeft}},
    {"Numpad5", {kScanKeypadCentre}},
    {"Numpad6", {kScanRight}},
    {"Numpad1", {kScanEnd}},
    {"Numpad2", {kScanDown}},
    {"Numpad3", {kScanPgDn}},
    {"Numpad0", {kScanIns}},
    {"NumpadDecimal", {kScanDel}},
    {"Home", {kScanHome, true}},
    {"ArrowUp", {kScanUp, true}},
    {"PageUp", {kScanPgUp, true}},
    {"ArrowLeft", {kScanLeft, true}},
    {"ArrowRight", {kScanRight, true}},
    {"End", {kScanEnd, true}},
    {"ArrowDown", {kScanDown, true}},
    {"PageDown", {kScanPgDn, true}},
    {"Insert", {kScanIns, true}},
    {"Delete", {kScanDel, true}},
    {"PrintScreen", {kScanKeypadStar, true}},
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The one character of a key's UTF-8 text; nothing for a name ("Home",
// "Dead") or anything longer.
std::optional<char32_t> singleCharacter(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(utf8[0]);
  // The lead byte gives the sequence's length; 0 marks a continuation byte, which cannot begin a
  // character.
  const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || utf8.size() != length) return std::nullopt;
  // The mask strips the length bits from the lead byte. For "Ä" (C3 84), C3 & 1F is 3, and the
  // loop makes 3 << 6 | 4 = C4.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(utf8[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (next & 0x3F);
  }
  return c;
}

// The Latin letter a key shows, in lower case, or 0.
char latinLetter(std::string_view key) {
  // The size test turns away names such as "Control" as well as letters of several bytes, such as
  // "Ä".
  if (key.size() != 1) return 0;
  const char c = key[0];
  if (c >= 'a' && c <= 'z') return c;
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return 0;
}

}  // namespace

PcKey pcKeyOfCode(std::string_view code) {
  if (startsWith(code, "Key") && code.size() == 4 && code[3] >= 'A' && code[3] <= 'Z') {
    return {usScanCode(static_cast<char>(code[3] - 'A' + 'a'))};
  }
  if (startsWith(code, "Digit") && code.size() == 6 && code[5] >= '0' && code[5] <= '9') {
    return {usScanCode(code[5])};
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
    int n = 0;
    // A character that is no digit sets n to 99, which puts it out of range whatever follows.
    for (char c : code.substr(1)) n = (c >= '0' && c <= '9') ? n * 10 + (c - '0') : 99;
    // F10 gives kScanF1 + 9. F11 and F12 fail the range and are found in kPlaces, having scan
    // codes of their own.
    if (n >= 1 && n <= 10) return {static_cast<uint8_t>(kScanF1 + n - 1)};
  }
  for (const TypingPlace& place : kTyping) {
    if (place.code == code) return {usScanCode(place.character)};
  }
  for (const Place& place : kPlaces) {
    if (place.code == code) return place.key;
  }
  return {0};
}

WebKeyAction webKeyDown(const WebKeyEvent& event) {
  using Kind = WebKeyAction::Kind;
  PcModifiers mods = event.mods;
  // AltGr may be reported as Ctrl with Alt; altGraph keeps such a key among those that type.
  const bool chord = (mods.ctrl || mods.alt) && !event.altGraph;
  const char letter = latinLetter(event.key);
  const PcKey place = pcKeyOfCode(event.code.empty() ? event.key : event.code);

  if (mods.ctrl && (event.code == "Pause" || event.code == "ScrollLock" || event.key == "Cancel")) {
    return {Kind::CtrlBreak};
  }
  if (mods.alt && (event.code == "Enter" || event.code == "NumpadEnter")) return {Kind::Fullscreen};
  // The place counts only when the key shows no Latin letter, as on a Cyrillic layout. Where KeyC
  // shows "j", Ctrl with it is not Ctrl-C.
  if (mods.ctrl && !mods.alt && (letter == 'c' || (letter == 0 && event.code == "KeyC"))) return {Kind::CtrlC};
  // A dead key or an input method is half of a character: the character comes with the next key.
  if (event.key == "Dead" || event.key == "Process") return {};

  const bool keypad = startsWith(event.code, "Numpad");
  if (!chord && !keypad) {
    if (std::optional<char32_t> typed = singleCharacter(event.key)) {
      const uint16_t key = typedKey(*typed);
      return key ? WebKeyAction{Kind::Key, key} : WebKeyAction{};
    }
  }
  // A chord whose key shows no Latin letter falls through to its place below.
  if (chord && letter) {
    const uint16_t key = biosKey({usScanCode(letter)}, mods);
    return key ? WebKeyAction{Kind::Key, key} : WebKeyAction{};
  }
  if (keypad && !place.extended) {
    // The keypad types digits with Num Lock on, or off with Shift held.
    const std::optional<char32_t> typed = singleCharacter(event.key);
    const bool digit = typed && ((*typed >= '0' && *typed <= '9') || *typed == '.' || *typed == ',');
    // A digit without Shift means Num Lock is on, a digit with Shift that it is off; with no digit
    // it is the other way round. The comma is there for layouts whose decimal key types one.
    mods.numLock = digit != mods.shift;
  }
  const uint16_t key = place.scan ? biosKey(place, mods) : 0;
  if (key) return {Kind::Key, key};
  // Pressing Alt by itself must not count as an Alt combination that gives nothing, so the
  // modifier keys are left to the browser.
  const bool modifierAlone = place.scan == kScanLeftAlt || place.scan == kScanLeftCtrl ||
                             place.scan == kScanLeftShift || place.scan == kScanRightShift;
  return mods.alt && !mods.ctrl && !modifierAlone ? WebKeyAction{Kind::Ignored} : WebKeyAction{};
}

std::optional<WebKeyEvent> touchKeyEvent(std::string_view name) {
  // The browser names these keys' places and the keys themselves alike.
  static constexpr struct {
    std::string_view script;
    std::string_view browser;
  } kNamed[] = {
      {"Enter", "Enter"}, {"Esc", "Escape"},     {"Tab", "Tab"},        {"Backspace", "Backspace"},
      {"Up", "ArrowUp"},  {"Down", "ArrowDown"}, {"Left", "ArrowLeft"}, {"Right", "ArrowRight"},
      {"Home", "Home"},   {"End", "End"},        {"PgUp", "PageUp"},    {"PgDn", "PageDown"},
      {"Ins", "Insert"},  {"Del", "Delete"},
  };
  for (const auto& named : kNamed) {
    // The name serves as both code and key, so "Up" is found in kPlaces as the extended ArrowUp,
    // not as the keypad's 8.
    if (named.script == name) return WebKeyEvent{named.browser, named.browser, {}};
  }
  // Only letters are taken: "Alt-1" fails here, is no single character either, and gives nothing.
  if (name.size() == 5 && name.starts_with("Alt-") && latinLetter(name.substr(4))) {
    return WebKeyEvent{"", name.substr(4), {.alt = true}};
  }
  // With no place and no modifiers, the character itself decides: "A" is typed as a capital
  // without Shift being set.
  if (singleCharacter(name)) return WebKeyEvent{"", name, {}};
  return std::nullopt;
}

}  // namespace qmx::pc
