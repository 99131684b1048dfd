// What the game server sends a game's process, taken from the bytes of its
// socket as they come: the seats' keys, kept as a PC's keyboard buffer
// keeps them (15 at most, more are lost) and only from the slot that holds
// the keyboard, its Ctrl-C and Ctrl-Break, and the hang-up. No I/O: the
// remote backend feeds it what it reads, a fuzzer any bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "net/frames.h"

namespace qmx::pc {

class ServerInput {
 public:
  enum class Event { CtrlC, CtrlBreak, Hangup };

  // Takes bytes as they come; the events of the frames they complete go to
  // `on`, in order. False once the stream is broken (error() says why): a
  // frame out of bounds or cut wrong, or one that the game does not take.
  bool feed(const uint8_t* data, size_t size, const std::function<void(Event)>& on);
  const std::string& error() const { return error_; }

  // From now on the keyboard is `slot`'s; the keys waiting for another
  // slot are dropped.
  void holderIs(uint8_t slot);

  bool hasKey() const { return !keys_.empty(); }
  uint16_t takeKey();
  size_t keysWaiting() const { return keys_.size(); }

 private:
  net::StreamReader reader_;
  uint8_t holder_ = 0;
  std::deque<uint16_t> keys_;
  std::string error_;
};

}  // namespace qmx::pc
