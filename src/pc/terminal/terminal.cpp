// The terminal backend's hand-overs: the terminal given back to the user at
// the end, lent to a child program, and the texts held back for the standard
// streams meanwhile.
#include "pc/terminal/terminal.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pc/signals.h"
#include "pc/terminal/ncurses.h"

namespace qmx::pc {

namespace {

// Starts the program with argument 0 = its path and waits for it. A pipe
// that closes on exec tells a program that could not start from one that
// ended with status 127.
int spawnAndWait(const char* program) {
  int report[2];
  if (pipe(report) != 0) return -1;
  fcntl(report[1], F_SETFD, FD_CLOEXEC);
  bool foreground = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
  ignoreBreakSignals(true);
  pid_t child = fork();
  if (child == 0) {
    restoreSignalsForChild();
    close(report[0]);
    execl(program, program, static_cast<char*>(nullptr));
    int error = errno;
    if (write(report[1], &error, sizeof error) < 0) {
      // The parent then sees the child end with status 127.
    }
    _exit(127);
  }
  close(report[1]);
  int result = -1;
  if (child > 0) {
    int error = 0;
    ssize_t got;
    while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got <= 0) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  close(report[0]);
  // A shell with job control that died without handing the terminal back
  // would leave the game stopped at its next read.
  if (foreground && tcgetpgrp(STDIN_FILENO) != getpgrp()) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetpgrp(STDIN_FILENO, getpgrp());
    sigprocmask(SIG_SETMASK, &old, nullptr);
  }
  ignoreBreakSignals(false);
  return result;
}

// Over SSH the sound would come out of a machine far from the player.
bool remoteSession() {
  for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

std::unique_ptr<SoundOutput> terminalSound(SoundChoice choice, SoundOpener openSound) {
  bool wanted = choice == SoundChoice::On || (choice == SoundChoice::Automatic && !remoteSession());
  return wanted ? openSound() : nullptr;
}

}  // namespace

TerminalBackend::TerminalBackend(const HostOptions& options, SoundOpener openSound)
    : speaker_(terminalSound(options.sound, openSound)) {
  takeTerminal(options.mono);
}

TerminalBackend::~TerminalBackend() {
  releaseTerminal();
  streams_.flush();
  if (screen_) delscreen(screen_);
}

void TerminalBackend::releaseTerminal() {
  if (!screenUp_) return;
  screenUp_ = false;
  releaseSignals();
  handBackScreen();
}

void TerminalBackend::writeStdout(const std::string& text) { streams_.write(STDOUT_FILENO, text, screenUp_); }

void TerminalBackend::writeStderr(const std::string& text) { streams_.write(STDERR_FILENO, text, screenUp_); }

void TerminalBackend::exit(int status) {
  releaseTerminal();
  streams_.flush();
  std::exit(status);
}

void TerminalBackend::endBySignal(int signal) {
  // The game saves itself while the program still has the terminal; what it
  // says waits with the other held texts until the terminal is restored.
  writeStderr(runHangupHandler());
  releaseTerminal();
  streams_.flush();
  pc::endBySignal(signal);
}

// COMSPEC falls back to the host's SHELL in dosGetEnv, for every backend.
const char* TerminalBackend::getEnv(const char* name) { return std::getenv(name); }

int TerminalBackend::runProgram(const char* program) {
  flushScreen();
  settle();
  // The child gets the terminal as the user had it, cleared, with what the
  // game wrote for it (its banner) at the top.
  handBackScreen();
  const char* clearScreen = tigetstr("clear");
  if (clearScreen && clearScreen != reinterpret_cast<char*>(-1)) putp(clearScreen);
  std::fflush(stdout);
  screenUp_ = false;
  streams_.flush();

  int result = spawnAndWait(program);

  // The terminal comes back in the game's modes (ncurses resumes them at the
  // next update), perhaps in another size, and is painted whole.
  screenUp_ = true;
  keys_.clear();
  pending_.clear();
  checkSize();
  redrawAll();
  return result;
}

TerminalBackend* installTerminal(const HostOptions& options, SoundOpener openSound) {
  return static_cast<TerminalBackend*>(installBackend(std::make_unique<TerminalBackend>(options, openSound)));
}

}  // namespace qmx::pc
