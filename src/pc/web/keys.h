// The page's keyboard: a browser's key events (KeyboardEvent.code, .key and
// the modifiers) turned into what the PC's keyboard gives the program. Pure,
// so that every key is tested without a browser.
//
// As in the window: a key that types a character on the player's own layout,
// pressed without Ctrl or Alt (AltGr types too), gives that character, with
// the scan code of the US key that types it; Ctrl or Alt with a letter means
// the letter the key shows on the player's layout (Alt-X is where X is);
// every other key goes by its place (.code): the keypad, the function,
// cursor and editing keys. Alt with a key that gives the program nothing is
// still kept from the browser, which would otherwise act on it (Alt with
// the cursor keys takes the page back in its history, away from the game). The keypad's Num Lock is read from what the
// key typed, which every browser reports, rather than from the lock's state, which some do not.
// A key that comes without its place (a phone's own keyboard gives none)
// goes by its name: for the keys that type nothing it is their place's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/pckeyboard.h"

namespace qmx::pc {

// A key by its place, from KeyboardEvent.code; scan 0 for a key the PC has not.
PcKey pcKeyOfCode(std::string_view code);

struct WebKeyAction {
  // The page's script knows these numbers.
  enum class Kind {
    None = 0,        // nothing for the program: the browser may keep the key
    Key = 1,         // `key` goes to the keyboard buffer
    CtrlC = 2,       // Ctrl-C: the Ctrl-C vector, and no key
    CtrlBreak = 3,   // Ctrl-Break (Ctrl with Pause or Scroll Lock): no key either
    Fullscreen = 4,  // Alt-Enter, as in the window
    Ignored = 5,     // no key, as on the PC, and the browser's own use of it is prevented too
  };
  Kind kind = Kind::None;
  uint16_t key = 0;

  bool operator==(const WebKeyAction&) const = default;
};

struct WebKeyEvent {
  std::string_view code;  // KeyboardEvent.code: "KeyA", "Numpad7", "ArrowUp"
  std::string_view key;   // KeyboardEvent.key in UTF-8: "a", "Ä", "Home", "Dead"
  PcModifiers mods;       // numLock is not read (see above)
  bool altGraph = false;  // getModifierState("AltGraph")
};

WebKeyAction webKeyDown(const WebKeyEvent& event);

// The page's touch keys, and the characters typed on the device's own
// keyboard, named as the headless machine's key scripts name keys ("Enter",
// "Esc", "Up", "PgDn", "Backspace", "Alt-X", or the one character a key
// types, "y", "7", "A"): the event a PC keyboard's key sends the page for
// it, so that a touch key goes the way of the same key of a keyboard.
// Nothing for a name the page has no key for. The event holds views into
// `name` or into static text.
std::optional<WebKeyEvent> touchKeyEvent(std::string_view name);

}  // namespace qmx::pc
