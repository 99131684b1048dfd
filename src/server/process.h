// The games' programs: each started in its game's folder, in a process
// group of its own, with a clean environment, the server's end of a socket
// pair to talk over, and its standard error in the game's log; and each
// reaped when it ends (SIGCHLD), its end told to whoever started it.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qmx::server {

// The file descriptor number the program finds its socket at.
inline constexpr int kGameSocketFd = 3;

struct Launch {
  std::string program;
  std::vector<std::string> args;  // after the program's name
  std::filesystem::path folder;   // its current directory
  std::filesystem::path log;      // its standard error, appended to
};

struct Started {
  pid_t pid = -1;
  int socket = -1;  // the server's end, close-on-exec
};

class Reaper {
 public:
  // How the process ended: the status waitpid gave.
  using Ended = std::function<void(int waitStatus)>;

  explicit Reaper(boost::asio::io_context& io);

  // Starts the program; `ended` is called (on the reaper's side: it should
  // post to where it belongs) once the process has been reaped.
  std::optional<Started> start(const Launch& launch, Ended ended, std::string* why);
  // Signals the program's process group, unless it has been reaped already
  // (its number may be another process's by then).
  void signal(pid_t pid, int signal);
  // Kills every program not reaped yet (the server can wait no longer).
  void killAll();
  // The reaper stops listening (the server is ending).
  void stop();

 private:
  void listen();
  void reap();

  boost::asio::signal_set sigchld_;  // on a strand: any thread may stop it
  std::mutex mutex_;
  std::map<pid_t, Ended> running_;
};

// "exit status N" or "killed by signal N", for the log.
std::string describeEnd(int waitStatus);
// The exit status a shell would give: N, or 128 + the signal.
int exitStatusOf(int waitStatus);

}  // namespace qmx::server
