/*
 * Plays a game over one connection on the installed backend. Each round of the loop empties the
 * arrived events, then the waiting keys, then the noted breaks, and only then waits. An event goes
 * through take to the overload of Apply for its frame; an empty optional means carry on, while an
 * Ending is returned at once. The vectors share only two atomic flags with the loop and wake it
 * through the backend.
 */
#include "client/loop.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <variant>

#include "client/status.h"
#include "pc/outsidetext.h"
#include "pc/pc.h"

namespace qmx::client {

namespace {

// The player's Ctrl-C and Ctrl-Break, noted by the vectors (perhaps in a
// signal handler) and sent by the loop.
std::atomic<bool> ctrlCPressed = false;
std::atomic<bool> ctrlBreakPressed = false;

void wakeTheLoop() {
  if (pc::Backend* host = pc::backend()) host->wake();
}

void onCtrlC() {
  // Set before the wake: a loop woken first could find no press and wait again.
  ctrlCPressed = true;
  wakeTheLoop();
}

void onCtrlBreak() {
  ctrlBreakPressed = true;
  wakeTheLoop();
}

Ending failure(const std::string& why) { return {1, "quelmordanix: " + pc::printableText(why, false) + "\n"}; }

// One frame of the server on the machine; an ending when it ends the client.
struct Apply {
  pc::Backend& host;
  bool& watching;

  std::optional<Ending> operator()(const net::Video& f) const {
    // Positions count cells of two bytes: first 80 writes from byte 160, and 6 bytes of cells are
    // reported as 3 changed cells.
    std::memcpy(pc::videoMemory() + 2 * f.first, f.cells.data(), f.cells.size());
    pc::videoChanged(f.first, static_cast<int>(f.cells.size() / 2));
    return std::nullopt;
  }
  std::optional<Ending> operator()(const net::Cursor& f) const {
    pc::biosSetCursorPos(f.row, f.column);
    pc::biosSetCursorShape(f.start, f.end);
    return std::nullopt;
  }
  std::optional<Ending> operator()(const net::Mode& f) const {
    pc::biosSetMode(f.mode);
    return std::nullopt;
  }
  std::optional<Ending> operator()(const net::Tone& f) const {
    pc::speakerTone(f.hz, f.ms);
    return std::nullopt;
  }
  std::optional<Ending> operator()(const net::Status& f) const {
    // A status that does not parse leaves the shown line and watching as they were.
    if (std::optional<StatusView> status = parseStatus(f.json)) {
      host.showStatus(statusLine(*status));
      watching = status->watching;
    }
    return std::nullopt;
  }
  std::optional<Ending> operator()(const net::End& f) const {
    return Ending{f.status, pc::printableText(f.message, true)};
  }
  // Takes the frame kinds without an overload above, such as Key or Break, and ends the client
  // with status 1.
  template <class Other>
  std::optional<Ending> operator()(const Other&) const {
    return failure("the server sent a frame that no client takes");
  }
};

std::optional<Ending> take(const NetEvent& event, pc::Backend& host, bool& watching) {
  switch (event.kind) {
    case NetEvent::Kind::Lost:
      host.showStatus(kReconnecting);
      return std::nullopt;
    case NetEvent::Kind::Closed:
      return endingOfClose(event.code, event.reason);
    case NetEvent::Kind::Frame:
      break;
  }
  std::string why;
  const std::optional<net::Frame> frame = net::decode(event.bytes.data(), event.bytes.size(), &why);
  if (!frame) return failure("the server sent what this client cannot read (" + why + ")");
  return std::visit(Apply{host, watching}, *frame);
}

}  // namespace

// Code 1000 wins over any reason, and a reason over the code's own text: 4004 with an empty reason
// gives status 1 and "no such game".
Ending endingOfClose(int code, const std::string& reason) {
  // The game is over, and its end came before.
  if (code == 1000) return {0, ""};
  if (!reason.empty()) return failure(reason);
  switch (code) {
    case 1008:
      return failure("the server refused what this client sent");
    case 1009:
      return failure("the server refused a frame too large");
    case 4001:
      return failure("this seat was taken over by another connection");
    case 4004:
      return failure("no such game");
  }
  return failure("the server closed the connection (code " + std::to_string(code) + ")");
}

Ending runClient(Connection& connection) {
  pc::Backend& host = *pc::backend();
  // The flags outlive a run, so presses left from before are cleared.
  ctrlCPressed = false;
  ctrlBreakPressed = false;
  pc::setCtrlCVector(onCtrlC);
  pc::setCtrlBreakVector(onCtrlBreak);
  // A spectator, or the viewer of a replay, types nothing: its keys go
  // nowhere, and its Ctrl-C or Ctrl-Break leaves.
  bool watching = false;
  for (;;) {
    while (std::optional<NetEvent> event = connection.next()) {
      if (std::optional<Ending> ending = take(*event, host, watching)) return *ending;
    }
    // Keys are taken out even while watching, so that they do not pile up.
    while (pc::biosKeyWaiting()) {
      const uint16_t key = pc::biosReadKey();
      if (!watching) connection.send(net::Key{key});
    }
    // Reading and clearing in one step loses no press made in between; two presses before a round
    // are sent as one.
    const bool ctrlC = ctrlCPressed.exchange(false);
    const bool ctrlBreak = ctrlBreakPressed.exchange(false);
    if (watching && (ctrlC || ctrlBreak)) return {0, ""};
    if (ctrlC) connection.send(net::Break{net::BreakKind::CtrlC});
    if (ctrlBreak) connection.send(net::Break{net::BreakKind::CtrlBreak});
    host.waitForInput();
  }
}

}  // namespace qmx::client
