/*
 * Installs the backend's signal handlers and later puts back the ones it found. Break signals go
 * straight to their vectors; the others set a flag and write a byte to a pipe, which ends a
 * backend's wait, and takeSignals then empties the pipe and reports the flags. catchSignals must
 * run first, because it fills the saved handlers that releaseSignals and restoreSignalsForChild
 * put back.
 */
#include "pc/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "pc/pc.h"

namespace qmx::pc {

namespace {

constexpr int kCaught[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH};
constexpr int kCaughtCount = sizeof kCaught / sizeof kCaught[0];

struct sigaction found[kCaughtCount];
bool caught = false;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t endSignal = 0;
volatile sig_atomic_t resized = 0;

void wake() {
  // The interrupted code may be about to read errno, so write must not change it.
  int saved = errno;
  char byte = 0;
  if (write(wakePipe[1], &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = saved;
}

void onBreak(int signal) {
  if (signal == SIGINT) {
    raiseCtrlC();
  } else {
    raiseCtrlBreak();
  }
}

void onEnd(int signal) {
  endSignal = signal;
  wake();
}

void onResize(int) {
  resized = 1;
  wake();
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int other : kCaught) sigaddset(&action.sa_mask, other);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

void catchBreakSignals() {
  handle(SIGINT, onBreak);
  handle(SIGQUIT, onBreak);
}

}  // namespace

void catchSignals() {
  if (caught) return;
  if (pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      // Otherwise a full pipe would block a handler, and takeSignals would hang once it had
      // emptied the pipe.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  for (int i = 0; i < kCaughtCount; ++i) sigaction(kCaught[i], nullptr, &found[i]);
  catchBreakSignals();
  handle(SIGTERM, onEnd);
  handle(SIGHUP, onEnd);
  handle(SIGWINCH, onResize);
  endSignal = 0;
  resized = 0;
  caught = true;
}

void releaseSignals() {
  if (!caught) return;
  for (int i = 0; i < kCaughtCount; ++i) sigaction(kCaught[i], &found[i], nullptr);
  for (int& fd : wakePipe) {
    close(fd);
    fd = -1;
  }
  caught = false;
}

int signalWakeFd() { return wakePipe[0]; }

void wakeWaits() { wake(); }

NotedSignals takeSignals() {
  char drain[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
  }
  // The end signal is not cleared here, so later calls report it again.
  NotedSignals noted = {endSignal, resized != 0};
  resized = 0;
  return noted;
}

void ignoreBreakSignals(bool ignore) {
  if (!ignore) {
    catchBreakSignals();
    return;
  }
  handle(SIGINT, SIG_IGN);
  handle(SIGQUIT, SIG_IGN);
}

void restoreSignalsForChild() {
  for (int i = 0; i < kCaughtCount; ++i) sigaction(kCaught[i], &found[i], nullptr);
}

void endBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  // Reached only if raise returns, as when the signal is blocked; SIGTERM (15) then gives status
  // 143.
  _exit(128 + signal);
}

}  // namespace qmx::pc
