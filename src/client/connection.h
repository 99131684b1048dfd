// The connection to a game server as the client loop sees it, whichever
// edition carries it: a WebSocket of the native program's own thread, or
// the page's. It hands over what arrived, in order, and never waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/frames.h"

namespace qmx::client {

struct NetEvent {
  enum class Kind {
    Frame,   // a message of the server: `bytes`, one frame
    Lost,    // the connection dropped; it is made again by itself
    Closed,  // the server closed it for good, with `code` and `reason`
  };
  Kind kind = Kind::Frame;
  std::vector<uint8_t> bytes;
  int code = 0;
  std::string reason;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // The next thing that arrived, or nothing yet. The connection wakes the
  // installed backend (Backend::wake) when something arrives.
  virtual std::optional<NetEvent> next() = 0;
  // Sends a frame to the server; one sent while the connection is down is
  // dropped (the player sees it is down).
  virtual void send(const net::Frame& frame) = 0;
};

}  // namespace qmx::client
