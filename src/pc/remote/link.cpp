// The remote backend's socket: frames out and in, the waits in poll(), the
// keys, the time the program owes, and the ways the program ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "pc/heldstreams.h"
#include "pc/remote/remote.h"

namespace qmx::pc {

namespace {

// The status when the server's socket went away.
constexpr int kLostStatus = 1;
constexpr size_t kReadSize = 16384;
// The room for the message of `end`: the frame's kind, status and count.
constexpr size_t kEndMessageRoom = net::kMaxFrame - 7;

}  // namespace

RemoteBackend::RemoteBackend(int socket, bool catchingUp)
    : socket_(socket), live_(!catchingUp), broughtBack_(catchingUp) {
  const int flags = fcntl(socket_, F_GETFL);
  if (flags >= 0) fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
}

// ---------------------------------------------------------------- keys

uint16_t RemoteBackend::readKey() {
  live_ = true;
  settle();
  flush();
  if (!input_.hasKey()) {
    send(net::Waiting{});
    sendQueued();
  }
  while (!input_.hasKey()) pump(-1);
  return input_.takeKey();
}

bool RemoteBackend::keyWaiting() {
  // Catching up, nothing has been shown that a key could answer.
  if (!live_) return false;
  settle();
  flush();
  pump(0);
  return input_.hasKey();
}

void RemoteBackend::take(ServerInput::Event event) {
  if (ending_) return;
  switch (event) {
    case ServerInput::Event::CtrlC:
      raiseCtrlC();
      break;
    case ServerInput::Event::CtrlBreak:
      raiseCtrlBreak();
      break;
    case ServerInput::Event::Hangup:
      hangUp();
  }
}

// ---------------------------------------------------------------- time

void RemoteBackend::tone(int hz, int ms) {
  live_ = true;
  flush();
  if (ms > 0) {
    send(net::Tone{static_cast<uint16_t>(std::clamp(hz, 0, 65535)), static_cast<uint16_t>(std::min(ms, 65535))});
    sendQueued();
  }
  speaker_.tone(hz, ms, Speaker::Clock::now());
}

void RemoteBackend::delay(int ms) {
  live_ = true;
  flush();
  speaker_.delay(ms, Speaker::Clock::now());
}

long RemoteBackend::clockSeconds() {
  settle();
  return static_cast<long>(std::time(nullptr));
}

void RemoteBackend::settle() {
  for (int left; (left = speaker_.settle(Speaker::Clock::now())) > 0;) pump(left);
}

// ---------------------------------------------------------------- the end

void RemoteBackend::writeStderr(const std::string& text) {
  // What the program says while it catches up (the replay's summary) is for
  // the server's log, not for the players when the game ends.
  if (live_) stderr_ += text;
  writeAll(STDERR_FILENO, text);
}

void RemoteBackend::exit(int status) {
  // Frames that come now are for a game that is over.
  ending_ = true;
  live_ = true;
  flush();
  settle();
  send(net::End{status, stderr_.substr(0, kEndMessageRoom)});
  sendQueued();
  std::exit(status);
}

void RemoteBackend::hangUp() {
  writeStderr(runHangupHandler());
  // Past the layer, as the terminal is ended by the signal.
  RemoteBackend::exit(kHangupStatus);
}

void RemoteBackend::lost(const std::string& why) {
  if (!why.empty()) writeAll(STDERR_FILENO, "quelmordanix: " + why + "\n");
  _exit(kLostStatus);
}

// ---------------------------------------------------------------- the socket

void RemoteBackend::send(const net::Frame& frame) { net::appendStreamed(frame, &out_); }

void RemoteBackend::sendQueued() {
  writeSome();
  while (outAt_ < out_.size()) pump(-1);
}

void RemoteBackend::pump(int timeoutMs) {
  struct pollfd watched = {socket_, static_cast<short>(POLLIN | (outAt_ < out_.size() ? POLLOUT : 0)), 0};
  const int ready = poll(&watched, 1, timeoutMs);
  if (ready < 0 && errno != EINTR) lost("");
  if (ready <= 0) return;
  if (watched.revents & POLLOUT) writeSome();
  if (watched.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) readSome();
}

void RemoteBackend::writeSome() {
  while (outAt_ < out_.size()) {
    const ssize_t n = ::send(socket_, out_.data() + outAt_, out_.size() - outAt_, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) lost("");
    outAt_ += static_cast<size_t>(n);
  }
  out_.clear();
  outAt_ = 0;
}

void RemoteBackend::readSome() {
  uint8_t bytes[kReadSize];
  const ssize_t n = ::recv(socket_, bytes, sizeof bytes, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
  if (n <= 0) lost("");
  if (!input_.feed(bytes, static_cast<size_t>(n), [this](ServerInput::Event event) { take(event); })) {
    lost(input_.error());
  }
}

RemoteBackend* installRemote(int socket, bool catchingUp) {
  return static_cast<RemoteBackend*>(installBackend(std::make_unique<RemoteBackend>(socket, catchingUp)));
}

}  // namespace qmx::pc
