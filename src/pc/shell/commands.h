// The commands of the built-in command interpreter, on the files of the
// game's folder, which it shows as the root of drive C: DIR, DEL (ERASE),
// REN (RENAME), CLS, HELP and EXIT. Names follow DOS rules and never reach
// outside the folder: another drive or a path is refused with DOS's message.
#pragma once

#include <string_view>

namespace qmx::pc {

enum class CommandResult {
  Spoke,   // the command ran; a blank line comes before the next prompt
  Silent,  // nothing to run, or the screen was cleared: the prompt follows
  Exit,    // EXIT: back to the program that started the interpreter
};

// Runs one command line, writing what it says on the console.
CommandResult runCommand(std::string_view line);

}  // namespace qmx::pc
