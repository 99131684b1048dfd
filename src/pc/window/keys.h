// The window's keyboard: SDL's key events turned into what the PC's
// keyboard gives the program. Pure (SDL's key codes only, no display), so
// that every key and every sequence of events is tested without a window.
//
// A key that types a character on the player's own layout, pressed without
// Ctrl or Alt, is taken from the text SDL reports for it, so that a French
// or German keyboard types what its keys show; the US key that types that
// character gives the scan code, as on a PC with a US keyboard. Every other
// key is taken by its place: the keypad, the function and cursor keys, and
// any key with Ctrl or Alt (Alt-X is where X is on the player's layout).
// The text that SDL sends after such a key is dropped, so that no key
// counts twice. AltGr, which SDL reports apart from Alt, types its
// characters. As on the PC, the keypad's digits typed while Alt is held
// give the character of that code (modulo 256) when Alt is let go.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/pckeyboard.h"

namespace qmx::pc {

// A key by its place on the keyboard; scan 0 for a key the PC has not.
PcKey pcKeyOf(SDL_Scancode scancode);

struct KeyAction {
  enum class Kind {
    Key,               // `key` goes to the keyboard buffer
    CtrlC,             // Ctrl-C: the Ctrl-C vector, and no key
    CtrlBreak,         // Ctrl-Break (Ctrl with Pause or Scroll Lock): no key either
    PrintScreen,       // the picture is saved; no key
    ToggleFullscreen,  // Alt-Enter
  };
  Kind kind;
  uint16_t key = 0;

  bool operator==(const KeyAction&) const = default;
};

class KeyboardInput {
 public:
  // A key went down, or repeats: its place, the key the player's layout
  // has there, and the modifiers and locks (SDL_Keymod) at that moment.
  void keyDown(SDL_Scancode scancode, SDL_Keycode layoutKey, uint16_t mods, std::vector<KeyAction>* out);
  // A key went up: the end of a character typed with Alt and the keypad.
  void keyUp(SDL_Scancode scancode, std::vector<KeyAction>* out);
  // Text the layout typed, in UTF-8.
  void text(std::string_view utf8, std::vector<KeyAction>* out);
  // Any other event: text after it is typed text again.
  void otherEvent() { dropText_ = false; }

 private:
  bool dropText_ = false;  // the key before was taken by its place
  int altCode_ = -1;       // the code typed so far with Alt and the keypad's digits; -1: none
};

}  // namespace qmx::pc
