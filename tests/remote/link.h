// The real quelmordanix-remote on one end of a socket pair, the test on the
// other as the game server: it reads the frames the game sends, keeps the
// screen of every audience as the server would (the public one, and each
// seat's private one), and sends keys stamped with a seat.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "net/frames.h"
#include "remote/reference.h"

namespace qmx::remotetest {

// How long the game may stay silent before a test gives up on it: a guard
// against a hang, far longer than any wait of the game.
inline constexpr int kSilenceMs = 60000;

// The screens as the server keeps them from the game's frames.
class Screens {
 public:
  // Takes one frame from the game.
  void take(const net::Frame& frame) {
    if (const auto* video = std::get_if<net::Video>(&frame)) {
      std::copy(video->cells.begin(), video->cells.end(), current().cells.begin() + 2 * video->first);
    }
    if (const auto* cursor = std::get_if<net::Cursor>(&frame)) {
      Page& page = current();
      page.row = cursor->row;
      page.column = cursor->column;
      page.startLine = cursor->start;
      page.endLine = cursor->end;
    }
    if (const auto* mode = std::get_if<net::Mode>(&frame)) {
      Page& page = current();
      page.mode = mode->mode;
      for (size_t i = 0; i < page.cells.size(); i += 2) {
        page.cells[i] = ' ';
        page.cells[i + 1] = 7;
      }
    }
    if (const auto* keyboard = std::get_if<net::Keyboard>(&frame)) {
      audience = {keyboard->slot, keyboard->privateScreen};
      lastKeyboard = *keyboard;
    }
    if (const auto* seats = std::get_if<net::Seats>(&frame)) lastSeats = *seats;
    if (const auto* ended = std::get_if<net::End>(&frame)) end = *ended;
  }

  // The screen of the audience the frames go to now.
  Page& current() {
    return audience.privateScreen ? privates.try_emplace(audience.slot, unseen()).first->second : publicPage;
  }

  // A screen that nothing has been sent to yet: no cell at all.
  static Page unseen() {
    Page page;
    page.cells.assign(2 * pc::kVideoCells, '\0');
    return page;
  }

  Audience audience;
  Page publicPage = unseen();
  std::map<int, Page> privates;
  std::optional<net::Keyboard> lastKeyboard;
  std::optional<net::Seats> lastSeats;
  std::optional<net::End> end;
};

class RemoteGame {
 public:
  // Starts the program in `folder` (its current directory) with these
  // arguments after --remote FD.
  RemoteGame(const std::filesystem::path& folder, const std::vector<std::string>& args) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) throw std::runtime_error("no socket pair");
    pid_ = fork();
    if (pid_ == 0) {
      // The game's end of the pair is the only descriptor it inherits.
      const int fd = dup(pair[1]);
      if (fd < 0 || chdir(folder.c_str()) != 0) _exit(126);
      std::vector<std::string> all = {QMX_REMOTE_PROGRAM, "--remote", std::to_string(fd)};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& arg : all) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(pair[1]);
    socket_ = pair[0];
  }
  ~RemoteGame() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      status();
    }
    if (socket_ >= 0) close(socket_);
  }
  RemoteGame(const RemoteGame&) = delete;
  RemoteGame& operator=(const RemoteGame&) = delete;

  // The next frame, which `screens` takes too; nothing once the game has
  // closed its end.
  std::optional<net::Frame> next() {
    for (;;) {
      if (std::optional<net::Frame> frame = reader_.next()) {
        screens.take(*frame);
        return frame;
      }
      if (reader_.broken()) throw std::runtime_error("the game's stream is broken: " + reader_.error());
      struct pollfd watched = {socket_, POLLIN, 0};
      if (poll(&watched, 1, kSilenceMs) == 0) throw std::runtime_error("the game has said nothing for a minute");
      uint8_t bytes[16384];
      const ssize_t n = read(socket_, bytes, sizeof bytes);
      if (n <= 0) return std::nullopt;
      reader_.feed(bytes, static_cast<size_t>(n));
    }
  }

  // Frames until the game waits for a key (true) or its stream ends.
  bool toWaiting() {
    while (std::optional<net::Frame> frame = next()) {
      if (std::holds_alternative<net::Waiting>(*frame)) return true;
    }
    return false;
  }

  // Frames, in one write, as the server sends them.
  void send(const std::vector<net::Frame>& frames) {
    std::vector<uint8_t> bytes;
    for (const net::Frame& frame : frames) net::appendStreamed(frame, &bytes);
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(socket_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("the game's socket is closed");
      done += static_cast<size_t>(n);
    }
  }
  // Keys from a seat.
  void keys(int slot, const std::vector<uint16_t>& keys) {
    std::vector<net::Frame> frames;
    for (uint16_t key : keys) frames.push_back(net::SeatKey{static_cast<uint8_t>(slot), key});
    send(frames);
  }

  // The server's end of the socket closes.
  void hangUpSocket() {
    close(socket_);
    socket_ = -1;
  }
  // The process is killed.
  void kill9() {
    kill(pid_, SIGKILL);
    status();
  }
  // The process's end: its exit status, or 128 + the signal that ended it.
  int status() {
    if (pid_ <= 0) return status_;
    // A process that does not end is a failure, not a test that hangs.
    const int ending = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (ending >= 0) {
      struct pollfd watched = {ending, POLLIN, 0};
      const int ended = poll(&watched, 1, kSilenceMs);
      close(ending);
      if (ended == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("the game's process did not end for a minute");
      }
    }
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

  Screens screens;

 private:
  pid_t pid_ = -1;
  int socket_ = -1;
  int status_ = -1;
  net::StreamReader reader_;
};

}  // namespace qmx::remotetest
