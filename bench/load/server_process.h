// The server under load, started as a player's machine would start it: on
// 127.0.0.1, a free port, a data folder of the run's own, its log in a
// file; and stopped as a service manager stops it (SIGTERM).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qmx::load {

struct ServerProcess {
  pid_t pid = -1;
  unsigned short port = 0;
};

// `args` go after the ones the run needs. `fileLimit` is the limit of open
// files the server starts with (the bench's own is raised).
std::optional<ServerProcess> startServer(const std::string& server, const std::string& program, const std::string& data,
                                         const std::string& log, const std::vector<std::string>& args, long fileLimit,
                                         std::string* why);

// SIGTERM, then SIGKILL if it is not gone after `waitSeconds`; its exit
// status as a shell tells it.
int stopServer(pid_t pid, int waitSeconds);

}  // namespace qmx::load
