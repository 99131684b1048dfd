// The frames waiting to go out on one connection, bounded: a client that
// reads too slowly must never hold up a game nor the server's memory. When
// the frames waiting pass the bound, they are dropped, and so is every
// frame after them, until the connection has written what it had in hand
// and has been sent its whole screen again (status and screen), which
// stands for everything it missed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "net/frames.h"

namespace qmx::server {

// One frame's bytes, shared by every connection that sends it.
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
Bytes bytesOf(const net::Frame& frame);

class SendQueue {
 public:
  explicit SendQueue(size_t limit) : limit_(limit) {}

  // A frame of the running stream; dropped while the connection is behind.
  void push(Bytes frame);
  // The whole screen after falling behind (or at a join): taken always, and
  // the stream goes on after it.
  void pushWhole(const std::vector<Bytes>& frames);
  // Drops what waits (a connection that is being closed at once).
  void clear();

  // The frame to write next, or null; it stays in hand until written().
  Bytes take();
  void written();

  // True once when the connection has fallen behind, written what it had
  // in hand and waits for its whole screen.
  bool wantsWhole();

  bool writing() const { return writing_; }
  bool empty() const { return frames_.empty(); }
  size_t bytes() const { return bytes_; }

 private:
  enum class Lag { None, Behind, Asked };

  void dropWaiting();

  size_t limit_;
  std::deque<Bytes> frames_;  // the first is in hand while writing_
  size_t bytes_ = 0;
  bool writing_ = false;
  Lag lag_ = Lag::None;
};

}  // namespace qmx::server
