// The program's helpers: the window edition (quelmordanix-window) and the
// terminal's sound (quelmordanix-audio.so, pc/sdl/audio.h) carry the SDL
// libraries, so that the terminal program loads none of them unless it
// plays a sound (pc/backends.h); the game server's game process
// (quelmordanix-remote) lives beside them.
#pragma once

#include <string>

namespace qmx::pc {

// The folder of the running program, with its final slash; empty if unknown.
std::string programFolder();

// Where the helper of that file name is: beside the running program (a
// build tree), else where installing puts helpers, which the build gives as
// a path from the programs' folder. Empty when it is in neither place.
std::string helperPath(const char* name);

// Starts the window edition in this process's place, with the same
// arguments. Returns only when it cannot, having said why on the standard
// error stream.
void startWindowEdition(char** argv);

}  // namespace qmx::pc
