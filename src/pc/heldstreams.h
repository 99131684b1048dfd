// The program's texts for the standard output and error streams on a host
// whose screen the game takes over: held back while the screen is the
// game's, and written once it is the user's again, so that a fatal
// "ERROR: ..." is read on the user's own screen.
#pragma once

#include <string>

namespace qmx::pc {

class HeldStreams {
 public:
  // Writes the text to the stream (STDOUT_FILENO or STDERR_FILENO) now, or
  // holds it while hold is true.
  void write(int fd, const std::string& text, bool hold);
  // Writes what was held: the output first, then the errors.
  void flush();

 private:
  std::string output_;
  std::string errors_;
};

// Writes the whole text, whatever the interruptions.
void writeAll(int fd, const std::string& text);

}  // namespace qmx::pc
