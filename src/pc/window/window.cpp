// The window backend's start and end, and the texts held back for the
// standard streams.
#include "pc/window/window.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "pc/sdl/audio.h"
#include "pc/signals.h"

namespace qmx::pc {

namespace {

// Turns the signals' wake-up pipe into an SDL event, so that a signal ends
// SDL's event wait at once. The watcher empties the pipe itself; the
// backend reads what was noted when the event arrives.
void watchSignals(int signals, int stop, Uint32 wakeEvent) {
  for (;;) {
    struct pollfd watched[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (watched[1].revents) return;
    char drain[64];
    while (read(signals, drain, sizeof drain) > 0) {
    }
    SDL_Event wake = {};
    wake.type = wakeEvent;
    SDL_PushEvent(&wake);
  }
}

}  // namespace

WindowBackend::WindowBackend(const HostOptions& options)
    : monochrome_(options.mono),
      squarePixels_(options.squarePixels),
      closeLeaves_(options.join.has_value()),
      speaker_(options.sound == SoundChoice::Mute ? nullptr : openSdlAudio()) {
  openWindow(options);
  catchSignals();
  wakeEvent_ = SDL_RegisterEvents(1);
  if (wakeEvent_ != static_cast<Uint32>(-1) && pipe(stopWatcher_) == 0) {
    fcntl(stopWatcher_[0], F_SETFD, FD_CLOEXEC);
    fcntl(stopWatcher_[1], F_SETFD, FD_CLOEXEC);
    signalWatcher_ = std::thread(watchSignals, signalWakeFd(), stopWatcher_[0], wakeEvent_);
  }
}

WindowBackend::~WindowBackend() {
  closeWindow();
  streams_.flush();
}

void WindowBackend::closeWindow() {
  if (signalWatcher_.joinable()) {
    char stop = 0;
    if (write(stopWatcher_[1], &stop, 1) == 1)
      signalWatcher_.join();
    else
      signalWatcher_.detach();
  }
  for (int& fd : stopWatcher_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  releaseSignals();
  closeDisplay();
}

const char* WindowBackend::getEnv(const char* name) { return std::getenv(name); }

// Never asked: without a command interpreter of the host's, the OS shell is
// the built-in one, which runs inside the program (pc/shell/shell.h).
int WindowBackend::runProgram(const char*) { return -1; }

void WindowBackend::writeStdout(const std::string& text) { streams_.write(STDOUT_FILENO, text, window_ != nullptr); }

void WindowBackend::writeStderr(const std::string& text) { streams_.write(STDERR_FILENO, text, window_ != nullptr); }

void WindowBackend::exit(int status) {
  exitStatus_ = status;
  closeWindow();
  streams_.flush();
  std::exit(status);
}

void WindowBackend::endBySignal(int signal) {
  // The game saves itself while the window is still there; what it says
  // waits with the other held texts until the window has closed.
  endSignal_ = signal;
  writeStderr(runHangupHandler());
  closeWindow();
  streams_.flush();
  pc::endBySignal(signal);
}

void WindowBackend::leave() {
  exitStatus_ = 0;
  writeStderr(runHangupHandler());
  WindowBackend::exit(0);
}

void WindowBackend::showStatus(const std::string& text) {
  SDL_SetWindowTitle(window_, ("Quelmordanix: " + text).c_str());
}

WindowBackend* installWindow(const HostOptions& options) {
  return static_cast<WindowBackend*>(installBackend(std::make_unique<WindowBackend>(options)));
}

}  // namespace qmx::pc
