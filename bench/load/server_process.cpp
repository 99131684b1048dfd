/*
 * Runs the server as a child process. startServer() forks, sends the child's standard output into
 * a pipe and its standard error to the log, then blocks until the first line tells the port. The
 * pid it returns is the caller's to end and reap, once, with stopServer().
 */
#include "server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace qmx::load {

std::optional<ServerProcess> startServer(const std::string& server, const std::string& program, const std::string& data,
                                         const std::string& log, const std::vector<std::string>& args, long fileLimit,
                                         std::string* why) {
  std::vector<std::string> words{server, "--listen", "127.0.0.1:0", "--data", data, "--game-program", program};
  // Every bot comes from 127.0.0.1 and types as fast as its pace says, and
  // the games are many: the limits meant for strangers are lifted (options
  // given after these may set them again).
  words.insert(words.end(), {"--max-games", "0", "--max-connections-per-address", "0", "--max-keys-per-second", "0"});
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of words, which must not change before execv(); the null
  // pointer ends the list.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  // O_CLOEXEC closes this descriptor at execv(), while the copy made by dup2() stays open as the
  // standard error.
  const int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    if (logFd >= 0) dup2(logFd, STDERR_FILENO);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = static_cast<rlim_t>(fileLimit);
    setrlimit(RLIMIT_NOFILE, &files);
    execv(argv[0], argv.data());
    // Reached only when execv() failed. _exit() leaves alone the stdio buffers copied from the
    // parent, which exit() would write out a second time.
    _exit(127);
  }
  // With the parent's write end still open, the read below would never see the end of the pipe if
  // the child died without a word.
  close(out[1]);
  if (logFd >= 0) close(logFd);
  if (pid < 0) {
    close(out[0]);
    *why = std::string("fork: ") + std::strerror(errno);
    return std::nullopt;
  }
  // Its first line says where it listens.
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(out[0]);
  constexpr std::string_view kListening = "listening on http://127.0.0.1:";
  const size_t at = line.find(kListening);
  const char* digits = at == std::string::npos ? "" : line.c_str() + at + kListening.size();
  char* end = nullptr;
  const long port = std::strtol(digits, &end, 10);
  if (end == digits || *end != '/' || port <= 0 || port > 65535) {
    *why = "the server did not start (see " + log + "): " + line;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return ServerProcess{pid, static_cast<unsigned short>(port)};
}

int stopServer(pid_t pid, int waitSeconds) {
  kill(pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waited < waitSeconds * 100; ++waited) {
    // An exit status is passed on; an end by signal 15 gives 128 + 15 = 143.
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return 128 + SIGKILL;
}

}  // namespace qmx::load
