// What the game waits for, read from the screen it shows: the page's touch
// keys follow it (a yes/no question wants Y and N, the star map's picker
// the cursor keys, a number field the digits). The game's code does not
// say what it waits for, and need not: its boxes have colours and places
// of their own (the dialogs on the bottom line in white on magenta, the
// menus in black on light grey with their hot letters in red), and the
// cursor shows only in a field or a question. Read from the cells alone, so
// that the page as a client of a game server reads the server's screens
// the same way. Pure, so that every screen of the game is tried headless.
#pragma once

#include <string>

#include "pc/display/raster.h"

namespace qmx::pc {

struct ScreenWait {
  // The page's script knows these names (ScreenWait::name).
  enum class Kind {
    AnyKey,    // a box or a message that any key takes away, the title
    Question,  // yes or no
    Number,    // a field of digits
    Text,      // a field of text, or the command interpreter's line
    Picker,    // the marker on the star map
    Menu,      // the menu bar, its arrows scrolling the report pane
    Popup,     // the Inspect or System popup
  };
  Kind kind = Kind::AnyKey;
  // The letters that choose something (the menus' hot letters, Y and N), in
  // lower case, in the order the screen shows them.
  std::string letters;

  bool operator==(const ScreenWait&) const = default;
  const char* name() const;
};

ScreenWait screenWait(const Screenshot& shot);

}  // namespace qmx::pc
