// The server's log: one line per event (a game made, a seat joined or
// left, a game brought back or ended, a connection or request refused and
// why), on standard error or in the file of --log, which SIGHUP opens again
// (after the file has been rotated). A token never goes into it.
#pragma once

#include <string>
#include <string_view>

namespace qmx::server {

void logLine(std::string_view line);

// From now on the log goes to `path` (appended to); false, with the
// reason, when it cannot be opened.
bool logTo(const std::string& path, std::string* why);
// Opens the file of logTo again, under the same name; false, with the
// reason, when it cannot (the log then stays where it was). Nothing to do
// for standard error.
bool reopenLog(std::string* why);

}  // namespace qmx::server
