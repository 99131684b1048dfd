/*
 * Feeds browser key events to webKeyDown and compares the action that comes back. An event has the
 * key's place (code), what the layout made of it (key), the modifiers and the AltGr state. Typed
 * characters follow the layout, while function and cursor keys follow their place. Each table row
 * goes through check, which compares both the kind of action and the key code.
 */
#include "pc/web/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace qmx::pc {
namespace {

using Kind = WebKeyAction::Kind;

// Builds a key code from scan and character: pair(0x1E, 'a') is 1E61. A character of 0 marks a key
// that types nothing, and a scan of 0 a character with no scan code given.
constexpr uint16_t pair(int scan, int character) { return static_cast<uint16_t>(scan << 8 | character); }

struct Case {
  const char* code;
  const char* key;
  PcModifiers mods;
  WebKeyAction expected;
  // Last and defaulted, so that only the rows typed with AltGr need to name it.
  bool altGraph = false;
};

void check(const Case& c) {
  const WebKeyAction action = webKeyDown({c.code, c.key, c.mods, c.altGraph});
  EXPECT_EQ(action.kind, c.expected.kind) << c.code << " " << c.key;
  // The key is compared for the other kinds too: a CtrlC row leaves it at its default, so an
  // action that also carried a key code would fail.
  EXPECT_EQ(action.key, c.expected.key) << std::hex << c.code << " " << c.key;
}

constexpr PcModifiers kPlain{};
constexpr PcModifiers kShift{.shift = true};
constexpr PcModifiers kCtrl{.ctrl = true};
constexpr PcModifiers kAlt{.alt = true};

// The scan code belongs to the character, not to the place pressed. KeyY typing z gives 2C, the
// scan of Z, and Shift with Digit7 typing a slash gives 35. A dead key alone gives nothing; the
// finished letter arrives in a later event.
TEST(WebKeys, TypingKeysGiveTheCharacterTheLayoutTypes) {
  const Case cases[] = {
      {"KeyA", "a", kPlain, {Kind::Key, pair(0x1E, 'a')}},
      {"KeyA", "A", kShift, {Kind::Key, pair(0x1E, 'A')}},
      // A German keyboard: Y and Z swapped, and its own letters.
      {"KeyY", "z", kPlain, {Kind::Key, pair(0x2C, 'z')}},
      {"Semicolon", "\xC3\xB6", kPlain, {Kind::Key, pair(0, 0x94)}},  // o umlaut, code page 437's 94h
      {"Digit7", "/", kShift, {Kind::Key, pair(0x35, '/')}},
      {"Digit1", "1", kPlain, {Kind::Key, pair(0x02, '1')}},
      {"Space", " ", kPlain, {Kind::Key, pair(0x39, ' ')}},
      {"KeyQ", "@", kPlain, {Kind::Key, pair(0x03, '@')}, true},  // AltGr types
      {"KeyE", "\xE2\x82\xAC", kPlain, {}, true},                 // the euro sign: not in code page 437
      {"Backquote", "Dead", kPlain, {}},                          // half a character
      {"Quote", "\xC3\xA9", kPlain, {Kind::Key, pair(0, 0x82)}},  // e acute after the dead key
  };
  for (const Case& c : cases) check(c);
}

// Ctrl keeps the low five bits of the letter: s is 73h, so Ctrl-S has character 13h. When the
// layout's letter is not Latin, the place decides instead, so Ctrl-C still works on a Cyrillic
// layout. With Ctrl and Alt both held Alt wins, and C gives 2E00 rather than CtrlC.
TEST(WebKeys, CtrlAndAltTakeTheLetterTheKeyShows) {
  const Case cases[] = {
      {"KeyX", "x", kAlt, {Kind::Key, pair(0x2D, 0)}},
      {"KeyY", "z", kAlt, {Kind::Key, pair(0x2C, 0)}},  // Alt-Z on a German keyboard
      {"KeyS", "s", kCtrl, {Kind::Key, pair(0x1F, 0x13)}},
      {"KeyS", "\xD1\x8B", kCtrl, {Kind::Key, pair(0x1F, 0x13)}},  // a Cyrillic layout: by place
      {"Digit1", "1", kAlt, {Kind::Key, pair(0x78, 0)}},
      {"KeyC", "c", kCtrl, {Kind::CtrlC}},
      {"KeyC", "\xD1\x81", kCtrl, {Kind::CtrlC}},
      {"KeyI", "c", kCtrl, {Kind::CtrlC}},  // where the layout has its C
      {"KeyC", "c", PcModifiers{.ctrl = true, .alt = true}, {Kind::Key, pair(0x2E, 0)}},
      {"Pause", "Pause", kCtrl, {Kind::CtrlBreak}},
      {"Pause", "Cancel", kCtrl, {Kind::CtrlBreak}},
      {"ScrollLock", "ScrollLock", kCtrl, {Kind::CtrlBreak}},
      {"Enter", "Enter", kAlt, {Kind::Fullscreen}},
      {"NumpadEnter", "Enter", kAlt, {Kind::Fullscreen}},
  };
  for (const Case& c : cases) check(c);
}

// Modified function keys have ranges of their own: Shift-F1 is 54, so Shift-F3 is 56, and Alt-F1
// is 68, so Alt-F10 is 71. Rows with {} expect the default action, as for F11, which the browser
// keeps. Kind::Ignored is a different result, for Alt-Left and Alt-F11.
TEST(WebKeys, OtherKeysGoByTheirPlace) {
  const Case cases[] = {
      {"Enter", "Enter", kPlain, {Kind::Key, pair(0x1C, 0x0D)}},
      {"NumpadEnter", "Enter", kPlain, {Kind::Key, pair(0x1C, 0x0D)}},
      {"Escape", "Escape", kPlain, {Kind::Key, pair(0x01, 0x1B)}},
      {"Tab", "Tab", kShift, {Kind::Key, pair(0x0F, 0)}},
      {"Backspace", "Backspace", kPlain, {Kind::Key, pair(0x0E, 0x08)}},
      {"F1", "F1", kPlain, {Kind::Key, pair(0x3B, 0)}},
      {"F10", "F10", kAlt, {Kind::Key, pair(0x71, 0)}},
      {"F3", "F3", kShift, {Kind::Key, pair(0x56, 0)}},
      {"F11", "F11", kPlain, {}},  // service 00h has no code: the browser keeps it
      {"F12", "F12", kPlain, {}},
      {"ArrowUp", "ArrowUp", kPlain, {Kind::Key, pair(0x48, 0)}},
      {"ArrowLeft", "ArrowLeft", kCtrl, {Kind::Key, pair(0x73, 0)}},
      {"PageDown", "PageDown", kPlain, {Kind::Key, pair(0x51, 0)}},
      {"Delete", "Delete", kPlain, {Kind::Key, pair(0x53, 0)}},
      {"ShiftLeft", "Shift", kShift, {}},
      {"ControlRight", "Control", kCtrl, {}},
      {"AltLeft", "Alt", kAlt, {}},
      {"AltRight", "Alt", kAlt, {}},
      {"ArrowLeft", "ArrowLeft", kAlt, {Kind::Ignored}},  // would take the page back in its history
      {"F11", "F11", kAlt, {Kind::Ignored}},
      {"Tab", "Tab", PcModifiers{.ctrl = true}, {}},  // the browser's next tab
      {"MetaLeft", "Meta", kPlain, {}},
      {"Unknown", "Unidentified", kPlain, {}},
  };
  for (const Case& c : cases) check(c);
}

// The place gives the scan code, and the event's key tells a digit from a cursor move. The Shift
// rows show why the modifiers cannot decide this: Numpad7 with Shift is Home or 7 depending on Num
// Lock, which the event's key already reflects. The decimal key gives a point even when the layout
// types a comma.
TEST(WebKeys, TheKeypadFollowsWhatItTyped) {
  const Case cases[] = {
      {"Numpad7", "7", kPlain, {Kind::Key, pair(0x47, '7')}},        // Num Lock on
      {"Numpad7", "Home", kPlain, {Kind::Key, pair(0x47, 0)}},       // off
      {"Numpad7", "Home", kShift, {Kind::Key, pair(0x47, 0)}},       // on, Shift held
      {"Numpad7", "7", kShift, {Kind::Key, pair(0x47, '7')}},        // off, Shift held
      {"NumpadDecimal", ",", kPlain, {Kind::Key, pair(0x53, '.')}},  // a German keypad's point
      {"Numpad5", "Clear", kPlain, {Kind::Key, pair(0x4C, 0)}},
      {"NumpadAdd", "+", kPlain, {Kind::Key, pair(0x4E, '+')}},
      {"NumpadMultiply", "*", kPlain, {Kind::Key, pair(0x37, '*')}},
      {"NumpadDivide", "/", kPlain, {Kind::Key, pair(0x35, '/')}},
      {"Numpad4", "ArrowLeft", kCtrl, {Kind::Key, pair(0x73, 0)}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace qmx::pc
