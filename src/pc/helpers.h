// The program's helpers: the window edition (quelmordanix-window) and the
// terminal's sound (quelmordanix-audio.so) carry the SDL libraries, so that
// the terminal program loads none of them unless it plays a sound; the game
// server's game process (quelmordanix-remote) lives beside them.
#pragma once

#include <string>

namespace qmx::pc {

// Where the helper of that file name is: beside the running program (a
// build tree), else where installing puts helpers, which the build gives as
// a path from the programs' folder. Empty when it is in neither place.
std::string helperPath(const char* name);

}  // namespace qmx::pc
