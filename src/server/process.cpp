#include "server/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <cerrno>
#include <cstring>

namespace qmx::server {

namespace {

// The program's environment: nothing of the server's (no secret, no home),
// a search path for a script's interpreter and nothing else.
char kPath[] = "PATH=/usr/local/bin:/usr/bin:/bin";

// A descriptor moved above the standard ones and the socket's place, so
// that the child's dup2 calls cannot overwrite one another's source.
int high(int fd) {
  if (fd < 0) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return moved;
}

// The program as the game's process: in a process group of its own, no
// signal blocked or ignored that a program expects (the server ignores
// SIGPIPE), the null device, its log and its socket as descriptors 0 to 3
// and no other, in its folder. The server's memory is not copied for it (a
// server holding many games would copy page tables for every start): the
// child shares it until it executes the program.
class Spawn {
 public:
  Spawn(const char* folder, int null, int log, int socket) {
    posix_spawn_file_actions_init(&files_);
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_adddup2(&files_, null, 0);
    posix_spawn_file_actions_adddup2(&files_, null, 1);
    posix_spawn_file_actions_adddup2(&files_, log, 2);
    posix_spawn_file_actions_adddup2(&files_, socket, kGameSocketFd);
    posix_spawn_file_actions_addclosefrom_np(&files_, kGameSocketFd + 1);
    posix_spawn_file_actions_addchdir_np(&files_, folder);
    sigset_t none;
    sigemptyset(&none);
    sigset_t ignored;
    sigemptyset(&ignored);
    sigaddset(&ignored, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &ignored);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~Spawn() {
    posix_spawn_file_actions_destroy(&files_);
    posix_spawnattr_destroy(&attributes_);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  // The error number, 0 when it started.
  int start(pid_t* pid, char* const* argv, char* const* envp) {
    return posix_spawn(pid, argv[0], &files_, &attributes_, argv, envp);
  }

 private:
  posix_spawn_file_actions_t files_;
  posix_spawnattr_t attributes_;
};

}  // namespace

Reaper::Reaper(boost::asio::io_context& io) : sigchld_(boost::asio::make_strand(io), SIGCHLD) { listen(); }

void Reaper::stop() {
  boost::asio::post(sigchld_.get_executor(), [this] { sigchld_.cancel(); });
}

void Reaper::listen() {
  sigchld_.async_wait([this](const boost::system::error_code& error, int) {
    if (error) return;
    reap();
    listen();
  });
}

void Reaper::reap() {
  for (;;) {
    Ended ended;
    int status = 0;
    {
      std::lock_guard lock(mutex_);
      const pid_t pid = waitpid(-1, &status, WNOHANG);
      if (pid <= 0) return;
      auto found = running_.find(pid);
      if (found == running_.end()) continue;
      ended = std::move(found->second);
      running_.erase(found);
    }
    ended(status);
  }
}

std::optional<Started> Reaper::start(const Launch& launch, Ended ended, std::string* why) {
  std::vector<std::string> words{launch.program};
  words.insert(words.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  char* envp[] = {kPath, nullptr};
  const std::string folder = launch.folder.string();

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    *why = std::string("cannot make a socket pair: ") + std::strerror(errno);
    return std::nullopt;
  }
  const int null = high(open("/dev/null", O_RDWR | O_CLOEXEC));
  const int log = high(open(launch.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  const int child = high(pair[1]);
  auto closeAll = [&]() {
    for (int fd : {null, log, child}) {
      if (fd >= 0) close(fd);
    }
  };
  if (null < 0 || log < 0 || child < 0) {
    *why = std::string("cannot open the program's files: ") + std::strerror(errno);
    closeAll();
    close(pair[0]);
    return std::nullopt;
  }

  // Under the lock, so that the reaper cannot take the child's end before
  // it is known.
  Spawn spawn(folder.c_str(), null, log, child);
  std::lock_guard lock(mutex_);
  pid_t pid = -1;
  const int error = spawn.start(&pid, argv.data(), envp);
  closeAll();
  if (error != 0) {
    close(pair[0]);
    *why = "cannot start " + launch.program + ": " + std::strerror(error);
    return std::nullopt;
  }
  running_.emplace(pid, std::move(ended));
  return Started{pid, pair[0]};
}

void Reaper::signal(pid_t pid, int signal) {
  std::lock_guard lock(mutex_);
  if (running_.count(pid)) ::kill(-pid, signal);
}

void Reaper::killAll() {
  std::lock_guard lock(mutex_);
  for (const auto& [pid, ended] : running_) ::kill(-pid, SIGKILL);
}

std::string describeEnd(int waitStatus) {
  if (WIFSIGNALED(waitStatus)) return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
  return "exit status " + std::to_string(WEXITSTATUS(waitStatus));
}

int exitStatusOf(int waitStatus) {
  return WIFSIGNALED(waitStatus) ? 128 + WTERMSIG(waitStatus) : WEXITSTATUS(waitStatus);
}

}  // namespace qmx::server
