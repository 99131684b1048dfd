#include "pc/window/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmx::pc {
namespace {

using Kind = KeyAction::Kind;

KeyAction key(uint16_t pair) { return {Kind::Key, pair}; }

// What the player's keyboard sends: a key going down (its place, the
// layout's key there, the modifiers) or text.
struct Event {
  SDL_Scancode scancode;  // SDL_SCANCODE_UNKNOWN: text
  SDL_Keycode layoutKey;
  uint16_t mods;
  const char* text;
  bool up;
};

Event down(SDL_Scancode scancode, SDL_Keycode layoutKey, uint16_t mods = KMOD_NONE) {
  return {scancode, layoutKey, mods, nullptr, false};
}
Event up(SDL_Scancode scancode) { return {scancode, 0, 0, nullptr, true}; }
Event text(const char* utf8) { return {SDL_SCANCODE_UNKNOWN, 0, 0, utf8, false}; }

std::vector<KeyAction> play(const std::vector<Event>& events) {
  KeyboardInput keyboard;
  std::vector<KeyAction> actions;
  for (const Event& e : events) {
    if (e.text) {
      keyboard.text(e.text, &actions);
    } else if (e.up) {
      keyboard.keyUp(e.scancode, &actions);
    } else {
      keyboard.keyDown(e.scancode, e.layoutKey, e.mods, &actions);
    }
  }
  return actions;
}

struct Case {
  const char* what;
  std::vector<Event> events;
  std::vector<KeyAction> actions;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<KeyAction> got = play(c.events);
    ASSERT_EQ(got.size(), c.actions.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, c.actions[i].kind) << c.what << " #" << i;
      EXPECT_EQ(got[i].key, c.actions[i].key) << c.what << " #" << i << std::hex << ": " << got[i].key;
    }
  }
}

TEST(WindowKeys, TypingKeysCountOnceThroughTheirText) {
  check({
      {"a letter", {down(SDL_SCANCODE_A, SDLK_a), text("a")}, {key(0x1E61)}},
      {"Shift gives the capital through the text",
       {down(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), text("A")},
       {key(0x1E41)}},
      {"a key held down repeats",
       {down(SDL_SCANCODE_A, SDLK_a), text("a"), down(SDL_SCANCODE_A, SDLK_a), text("a")},
       {key(0x1E61), key(0x1E61)}},
      {"the German layout's Z key types z, the US z key's pair",
       {down(SDL_SCANCODE_Y, SDLK_z), text("z")},
       {key(0x2C7A)}},
      {"a national character", {down(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON), text("\xc3\xb6")}, {key(0x0094)}},
      {"AltGr types its character", {down(SDL_SCANCODE_Q, SDLK_q, KMOD_MODE), text("@")}, {key(0x0340)}},
      {"a dead key gives nothing until its character comes",
       {down(SDL_SCANCODE_GRAVE, SDLK_CARET), down(SDL_SCANCODE_E, SDLK_e), text("\xc3\xaa")},
       {key(0x0088)}},
      {"a character with no code page 437 code", {down(SDL_SCANCODE_E, SDLK_e), text("\xe2\x82\xac")}, {}},
      {"text from an input method, with no key", {text("ab")}, {key(0x1E61), key(0x3062)}},
      {"Space", {down(SDL_SCANCODE_SPACE, SDLK_SPACE), text(" ")}, {key(0x3920)}},
  });
}

TEST(WindowKeys, KeysTakenByTheirPlaceDropTheirText) {
  check({
      {"Alt-X", {down(SDL_SCANCODE_X, SDLK_x, KMOD_LALT), text("x")}, {key(0x2D00)}},
      {"right Alt is Alt where the layout has no AltGr",
       {down(SDL_SCANCODE_X, SDLK_x, KMOD_RALT), text("x")},
       {key(0x2D00)}},
      {"Alt with the letter the layout shows", {down(SDL_SCANCODE_Y, SDLK_z, KMOD_LALT), text("z")}, {key(0x2C00)}},
      {"Alt-1", {down(SDL_SCANCODE_1, SDLK_1, KMOD_LALT), text("1")}, {key(0x7800)}},
      {"Ctrl-A", {down(SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL)}, {key(0x1E01)}},
      {"Ctrl-2", {down(SDL_SCANCODE_2, SDLK_2, KMOD_RCTRL)}, {key(0x0300)}},
      {"keypad 8 with Num Lock", {down(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), text("8")}, {key(0x4838)}},
      {"keypad 8 without", {down(SDL_SCANCODE_KP_8, SDLK_KP_8)}, {key(0x4800)}},
      {"keypad +", {down(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), text("+")}, {key(0x4E2B)}},
      {"keypad Enter", {down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {key(0x1C0D)}},
      {"keypad / is not the main /", {down(SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE), text("/")}, {key(0x352F)}},
      {"grey Up", {down(SDL_SCANCODE_UP, SDLK_UP, KMOD_NUM)}, {key(0x4800)}},
      {"Ctrl-Home", {down(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL)}, {key(0x7700)}},
      {"F1 to F10 with Shift", {down(SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT)}, {key(0x5D00)}},
      {"F12 gives nothing", {down(SDL_SCANCODE_F12, SDLK_F12)}, {}},
      {"Esc, Enter, Backspace, Shift-Tab",
       {down(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), down(SDL_SCANCODE_RETURN, SDLK_RETURN),
        down(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), down(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT)},
       {key(0x011B), key(0x1C0D), key(0x0E08), key(0x0F00)}},
      {"a modifier alone", {down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT)}, {}},
      {"only the text right after the key is dropped",
       {down(SDL_SCANCODE_KP_1, SDLK_KP_1, KMOD_NUM), text("1"), down(SDL_SCANCODE_1, SDLK_1), text("1")},
       {key(0x4F31), key(0x0231)}},
  });
}

TEST(WindowKeys, AltAndTheKeypadTypeACode) {
  const uint16_t alt = KMOD_LALT | KMOD_NUM;
  check({
      {"Alt, 1 3 0: code 130 when Alt goes up",
       {down(SDL_SCANCODE_LALT, SDLK_LALT, alt), down(SDL_SCANCODE_KP_1, SDLK_KP_1, alt),
        down(SDL_SCANCODE_KP_3, SDLK_KP_3, alt), down(SDL_SCANCODE_KP_0, SDLK_KP_0, alt), up(SDL_SCANCODE_KP_0),
        up(SDL_SCANCODE_LALT)},
       {key(0x0082)}},
      {"without Num Lock, with the right Alt",
       {down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_RALT), down(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_RALT),
        up(SDL_SCANCODE_RALT)},
       {key(0x0041)}},
      {"the code counts modulo 256",
       {down(SDL_SCANCODE_KP_3, SDLK_KP_3, alt), down(SDL_SCANCODE_KP_2, SDLK_KP_2, alt),
        down(SDL_SCANCODE_KP_1, SDLK_KP_1, alt), up(SDL_SCANCODE_LALT)},
       {key(0x0041)}},
      {"code 0 gives nothing", {down(SDL_SCANCODE_KP_0, SDLK_KP_0, alt), up(SDL_SCANCODE_LALT)}, {}},
      {"another key starts over",
       {down(SDL_SCANCODE_KP_6, SDLK_KP_6, alt), down(SDL_SCANCODE_X, SDLK_x, alt), text("x"),
        down(SDL_SCANCODE_KP_7, SDLK_KP_7, alt), up(SDL_SCANCODE_LALT)},
       {key(0x2D00), key(0x0007)}},
      {"Alt let go without digits", {down(SDL_SCANCODE_LALT, SDLK_LALT, alt), up(SDL_SCANCODE_LALT)}, {}},
      {"the grey keys are no digits", {down(SDL_SCANCODE_HOME, SDLK_HOME, alt), up(SDL_SCANCODE_LALT)}, {}},
  });
}

TEST(WindowKeys, KeysThatAreNotKeys) {
  check({
      {"Ctrl-C", {down(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL)}, {{Kind::CtrlC}}},
      {"Ctrl-C where the layout has C", {down(SDL_SCANCODE_I, SDLK_c, KMOD_LCTRL)}, {{Kind::CtrlC}}},
      {"Ctrl-Break", {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL)}, {{Kind::CtrlBreak}}},
      {"Ctrl-Scroll Lock", {down(SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_RCTRL)}, {{Kind::CtrlBreak}}},
      {"Pause alone", {down(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, {}},
      {"Print Screen", {down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN)}, {{Kind::PrintScreen}}},
      {"Print Screen with Shift",
       {down(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, KMOD_LSHIFT)},
       {{Kind::PrintScreen}}},
      {"Alt-Enter", {down(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)}, {{Kind::ToggleFullscreen}}},
      {"Alt with the keypad's Enter",
       {down(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT)},
       {{Kind::ToggleFullscreen}}},
  });
}

TEST(WindowKeys, EveryKeyOfTheUsKeyboardHasItsPlace) {
  const struct {
    SDL_Scancode scancode;
    PcKey key;
  } cases[] = {
      {SDL_SCANCODE_A, {0x1E}},
      {SDL_SCANCODE_Z, {0x2C}},
      {SDL_SCANCODE_1, {0x02}},
      {SDL_SCANCODE_0, {0x0B}},
      {SDL_SCANCODE_GRAVE, {0x29}},
      {SDL_SCANCODE_BACKSLASH, {0x2B}},
      {SDL_SCANCODE_SLASH, {0x35}},
      {SDL_SCANCODE_F1, {0x3B}},
      {SDL_SCANCODE_F10, {0x44}},
      {SDL_SCANCODE_F11, {0x57}},
      {SDL_SCANCODE_HOME, {0x47, true}},
      {SDL_SCANCODE_KP_7, {0x47}},
      {SDL_SCANCODE_KP_PERIOD, {0x53}},
      {SDL_SCANCODE_KP_DIVIDE, {0x35, true}},
      {SDL_SCANCODE_KP_ENTER, {0x1C, true}},
      {SDL_SCANCODE_RALT, {0x38, true}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}},
      {SDL_SCANCODE_LGUI, {0}},
  };
  for (const auto& c : cases) {
    PcKey got = pcKeyOf(c.scancode);
    EXPECT_EQ(got.scan, c.key.scan) << "scancode " << c.scancode;
    EXPECT_EQ(got.extended, c.key.extended) << "scancode " << c.scancode;
  }
}

}  // namespace
}  // namespace qmx::pc
