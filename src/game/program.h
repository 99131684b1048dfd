// The whole program from its command line: handlers, seed, screen, the game
// loaded or set up, the menu bar and the game turns, then the orderly end.
// main() installs a backend of the machine layer and calls this.
#pragma once

namespace qmx {

// Runs the game to its end. Every way out leaves through the shutdown
// routine and pc::exitProgram (0 for a normal end, 1 after a fatal error),
// so this never returns.
[[noreturn]] void gameMain(int argc, const char* const* argv);

// Every module's globals back to program start, for tests that run the
// program more than once in one process.
void resetProgramState();

}  // namespace qmx
