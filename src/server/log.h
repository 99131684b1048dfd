// The server's log on standard error: one line per event (a game made,
// joined, left, brought back, ended; a connection refused and why). A
// token never goes into it.
#pragma once

#include <string_view>

namespace qmx::server {

void logLine(std::string_view line);

}  // namespace qmx::server
