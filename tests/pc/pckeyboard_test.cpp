/*
 * Checks the translation of PC keys into the 16-bit pairs that the BIOS keyboard service hands to
 * a program. biosKey takes a key and the state of the modifiers, and typedKey takes a character
 * instead. The tables go by groups of keys, since each group has its own rules for which modifier
 * counts, and check() runs a table through biosKey. A pair of 0 stands for a key press that gives
 * the program nothing.
 */
#include "pc/pckeyboard.h"

#include <gtest/gtest.h>

namespace qmx::pc {
namespace {

constexpr PcModifiers kPlain = {};
constexpr PcModifiers kShift = {.shift = true};
constexpr PcModifiers kCtrl = {.ctrl = true};
constexpr PcModifiers kAlt = {.alt = true};
constexpr PcModifiers kNum = {.numLock = true};
constexpr PcModifiers kCaps = {.capsLock = true};

struct Case {
  const char* what;
  // The first value is the scan code. The second, when true, tells apart two keys that share a
  // code: 0x1C alone is Enter, and with true it is the Enter of the keypad.
  PcKey key;
  PcModifiers mods;
  // The scan code is in the high byte and the character in the low byte, so 0x1E61 is key 0x1E
  // with 'a' (0x61).
  uint16_t pair;
};

template <size_t N>
void check(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    // All tables fail at this one line, so the label is what identifies the case. std::hex stays
    // set on the stream and covers both numbers.
    EXPECT_EQ(biosKey(c.key, c.mods), c.pair)
        << c.what << ": got " << std::hex << biosKey(c.key, c.mods) << ", want " << c.pair;
  }
}

TEST(PcKeyboard, TypingKeysWithShiftCapsLockCtrlAndAlt) {
  // Shift and Caps Lock cancel each other on letters only. Ctrl keeps the low five bits of a
  // letter, so 'z' (0x7A) becomes 0x1A. Alt leaves the character 0, and on the digit row it also
  // moves the scan code up by 0x76: 0x02 becomes 0x78 and 0x0D becomes 0x83. Ctrl-2 gives 0x0300,
  // a real key whose character is 0, so only a pair that is 0 as a whole means no key.
  const Case cases[] = {
      {"a", {0x1E}, kPlain, 0x1E61},
      {"Shift-a", {0x1E}, kShift, 0x1E41},
      {"CapsLock a", {0x1E}, kCaps, 0x1E41},
      {"CapsLock Shift-a", {0x1E}, {.shift = true, .capsLock = true}, 0x1E61},
      {"Ctrl-a", {0x1E}, kCtrl, 0x1E01},
      {"Ctrl-Shift-z", {0x2C}, {.shift = true, .ctrl = true}, 0x2C1A},
      {"Alt-x", {0x2D}, kAlt, 0x2D00},
      {"Alt wins over Ctrl", {0x2D}, {.ctrl = true, .alt = true}, 0x2D00},
      {"Alt-Shift-q", {0x10}, {.shift = true, .alt = true}, 0x1000},
      {"1", {0x02}, kPlain, 0x0231},
      {"Shift-1", {0x02}, kShift, 0x0221},
      {"CapsLock leaves digits", {0x02}, kCaps, 0x0231},
      {"CapsLock leaves punctuation", {0x27}, kCaps, 0x273B},
      {"Shift-6", {0x07}, kShift, 0x075E},
      {"Alt-1", {0x02}, kAlt, 0x7800},
      {"Alt-0", {0x0B}, kAlt, 0x8100},
      {"Alt-minus", {0x0C}, kAlt, 0x8200},
      {"Alt-equals", {0x0D}, kAlt, 0x8300},
      {"Ctrl-2 is NUL", {0x03}, kCtrl, 0x0300},
      {"Ctrl-6", {0x07}, kCtrl, 0x071E},
      {"Ctrl-minus", {0x0C}, kCtrl, 0x0C1F},
      {"Ctrl-1 gives nothing", {0x02}, kCtrl, 0},
      {"Ctrl-equals gives nothing", {0x0D}, kCtrl, 0},
      {"[ { Ctrl", {0x1A}, kCtrl, 0x1A1B},
      {"] Ctrl", {0x1B}, kCtrl, 0x1B1D},
      {"backslash", {0x2B}, kPlain, 0x2B5C},
      {"Shift-backslash", {0x2B}, kShift, 0x2B7C},
      {"Ctrl-backslash", {0x2B}, kCtrl, 0x2B1C},
      {"Ctrl-semicolon gives nothing", {0x27}, kCtrl, 0},
      {"Alt-semicolon is the enhanced service's", {0x27}, kAlt, 0},
      {"Alt-[ is the enhanced service's", {0x1A}, kAlt, 0},
      {"grave and tilde", {0x29}, kShift, 0x297E},
      {"slash and question mark", {0x35}, kShift, 0x353F},
      {"Space", {0x39}, kPlain, 0x3920},
      {"Shift-Space", {0x39}, kShift, 0x3920},
      {"Ctrl-Space", {0x39}, kCtrl, 0x3920},
      {"Alt-Space", {0x39}, kAlt, 0x3920},
  };
  check(cases);
}

TEST(PcKeyboard, KeysThatAct) {
  // Shift changes the pair of Tab alone among these keys, and Ctrl turns Enter's 0x0D into 0x0A.
  // Modifier and lock keys give 0 even while their own modifier is set, as they only change the
  // state for other keys. Print Screen shares 0x37 with the keypad's * and yields a pair only with
  // Ctrl.
  const Case cases[] = {
      {"Esc", {0x01}, kPlain, 0x011B},
      {"Shift-Esc", {0x01}, kShift, 0x011B},
      {"Ctrl-Esc", {0x01}, kCtrl, 0x011B},
      {"Alt-Esc", {0x01}, kAlt, 0},
      {"Backspace", {0x0E}, kPlain, 0x0E08},
      {"Shift-Backspace", {0x0E}, kShift, 0x0E08},
      {"Ctrl-Backspace", {0x0E}, kCtrl, 0x0E7F},
      {"Alt-Backspace", {0x0E}, kAlt, 0},
      {"Tab", {0x0F}, kPlain, 0x0F09},
      {"Shift-Tab", {0x0F}, kShift, 0x0F00},
      {"Ctrl-Tab", {0x0F}, kCtrl, 0},
      {"Enter", {0x1C}, kPlain, 0x1C0D},
      {"Ctrl-Enter", {0x1C}, kCtrl, 0x1C0A},
      {"Alt-Enter", {0x1C}, kAlt, 0},
      {"keypad Enter", {0x1C, true}, kShift, 0x1C0D},
      {"keypad Ctrl-Enter", {0x1C, true}, kCtrl, 0x1C0A},
      {"keypad /", {0x35, true}, kPlain, 0x352F},
      {"keypad / ignores Shift", {0x35, true}, kShift, 0x352F},
      {"keypad Ctrl-/", {0x35, true}, kCtrl, 0},
      {"keypad *", {0x37}, kNum, 0x372A},
      {"keypad Shift-*", {0x37}, kShift, 0x372A},
      {"keypad -", {0x4A}, kPlain, 0x4A2D},
      {"keypad + with Shift", {0x4E}, kShift, 0x4E2B},
      {"keypad Alt-+", {0x4E}, kAlt, 0},
      {"Print Screen", {0x37, true}, kPlain, 0},
      {"Ctrl-Print Screen", {0x37, true}, kCtrl, 0x7200},
      {"right Ctrl", {0x1D, true}, kCtrl, 0},
      {"right Alt", {0x38, true}, kAlt, 0},
      {"left Shift", {0x2A}, kShift, 0},
      {"Caps Lock", {0x3A}, kPlain, 0},
      {"Num Lock", {0x45}, kPlain, 0},
      {"Scroll Lock", {0x46}, kCtrl, 0},
      {"the 102nd key", {0x56}, kPlain, 0},
  };
  check(cases);
}

TEST(PcKeyboard, FunctionKeysInTheirFourBlocks) {
  // Each modifier shifts the ten scan codes by a fixed amount: 0x19 for Shift, 0x23 for Ctrl and
  // 0x2D for Alt. F1 is 0x3B, so Ctrl-F1 is 0x3B + 0x23 = 0x5E. F11 and F12 lie outside these
  // blocks and give 0.
  const Case cases[] = {
      {"F1", {0x3B}, kPlain, 0x3B00},
      {"F10", {0x44}, kPlain, 0x4400},
      {"Shift-F1", {0x3B}, kShift, 0x5400},
      {"Shift-F10", {0x44}, kShift, 0x5D00},
      {"Ctrl-F1", {0x3B}, kCtrl, 0x5E00},
      {"Ctrl-F10", {0x44}, kCtrl, 0x6700},
      {"Alt-F1", {0x3B}, kAlt, 0x6800},
      {"Alt-F10", {0x44}, kAlt, 0x7100},
      {"Ctrl wins over Shift", {0x3C}, {.shift = true, .ctrl = true}, 0x5F00},
      {"Alt wins over Ctrl", {0x3C}, {.ctrl = true, .alt = true}, 0x6900},
      {"F11", {0x57}, kPlain, 0},
      {"Shift-F12", {0x58}, kShift, 0},
  };
  check(cases);
}

TEST(PcKeyboard, CursorKeysAndTheKeypad) {
  // On the keypad Shift reverses Num Lock: 8 types a digit when exactly one of the two is on. The
  // grey keys ignore both. The codes with Ctrl follow no fixed distance from the scan code (Left
  // 0x4B gives 0x73, PgUp 0x49 gives 0x84), so each one is listed.
  const Case cases[] = {
      {"grey Up", {0x48, true}, kPlain, 0x4800},
      {"grey Up ignores Num Lock", {0x48, true}, kNum, 0x4800},
      {"grey Shift-Up", {0x48, true}, kShift, 0x4800},
      {"grey Ins", {0x52, true}, kPlain, 0x5200},
      {"grey Del", {0x53, true}, kShift, 0x5300},
      {"grey Alt-Left", {0x4B, true}, kAlt, 0},
      {"keypad 8, Num Lock off", {0x48}, kPlain, 0x4800},
      {"keypad 8, Num Lock on", {0x48}, kNum, 0x4838},
      {"keypad 8, Num Lock on, Shift", {0x48}, {.shift = true, .numLock = true}, 0x4800},
      {"keypad 8, Num Lock off, Shift", {0x48}, kShift, 0x4838},
      {"keypad 0", {0x52}, kNum, 0x5230},
      {"keypad point", {0x53}, kNum, 0x532E},
      {"keypad Del", {0x53}, kPlain, 0x5300},
      {"keypad 5, Num Lock off", {0x4C}, kPlain, 0x4C00},
      {"keypad 5, Num Lock on", {0x4C}, kNum, 0x4C35},
      {"keypad 7 with Alt composes", {0x47}, {.alt = true, .numLock = true}, 0},
      {"Ctrl-Left", {0x4B, true}, kCtrl, 0x7300},
      {"Ctrl-Right", {0x4D, true}, kCtrl, 0x7400},
      {"Ctrl-End", {0x4F, true}, kCtrl, 0x7500},
      {"Ctrl-PgDn", {0x51, true}, kCtrl, 0x7600},
      {"Ctrl-Home", {0x47, true}, kCtrl, 0x7700},
      {"Ctrl-PgUp", {0x49, true}, kCtrl, 0x8400},
      {"keypad Ctrl-Home, even with Num Lock", {0x47}, {.ctrl = true, .numLock = true}, 0x7700},
      {"Ctrl-Up", {0x48, true}, kCtrl, 0},
      {"Ctrl-Down", {0x50, true}, kCtrl, 0},
      {"Ctrl-Ins", {0x52, true}, kCtrl, 0},
      {"Ctrl-Del", {0x53, true}, kCtrl, 0},
      {"keypad Ctrl-5", {0x4C}, kCtrl, 0},
  };
  check(cases);
}

TEST(PcKeyboard, TypedCharacters) {
  // A character on the US keyboard gets the pair of the key that types it, so '!' equals Shift-1.
  // One that is only in code page 437 has scan code 0, as é has with 0x82. Characters outside that
  // page, such as the euro sign, and control characters give 0.
  const struct {
    char32_t c;
    uint16_t pair;
  } cases[] = {
      {U'a', 0x1E61}, {U'A', 0x1E41}, {U'!', 0x0221}, {U' ', 0x3920}, {U'~', 0x297E}, {U'{', 0x1A7B}, {U'é', 0x0082},
      {U'Ä', 0x008E}, {U'ß', 0x00E1}, {U'€', 0},      {U'\t', 0},     {U'\x7f', 0},   {U'\r', 0},
  };
  // The cast prints the code point as a number, since an ostream has no output for char32_t in
  // C++20.
  for (const auto& c : cases) EXPECT_EQ(typedKey(c.c), c.pair) << static_cast<uint32_t>(c.c);
}

}  // namespace
}  // namespace qmx::pc
