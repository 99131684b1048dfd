/*
 * Sorts the server's frames two ways: the holder's keys queue until takeKey, while breaks and
 * hang-ups reach the callback at once, ahead of keys still queued.
 */
#include "pc/remote/input.h"

namespace qmx::pc {

namespace {

// A PC's keyboard buffer holds 15 keys; more are lost.
constexpr size_t kKeyBuffer = 15;

}  // namespace

bool ServerInput::feed(const uint8_t* data, size_t size, const std::function<void(Event)>& on) {
  // An error sticks: later calls fail without reading their bytes.
  if (!error_.empty()) return false;
  reader_.feed(data, size);
  while (std::optional<net::Frame> frame = reader_.next()) {
    if (const auto* key = std::get_if<net::SeatKey>(&*frame)) {
      if (key->slot == holder_ && keys_.size() < kKeyBuffer) keys_.push_back(key->key);
    } else if (const auto* pressed = std::get_if<net::SeatBreak>(&*frame)) {
      if (pressed->slot == holder_) on(pressed->which == net::BreakKind::CtrlC ? Event::CtrlC : Event::CtrlBreak);
    } else if (std::holds_alternative<net::Hangup>(*frame)) {
      on(Event::Hangup);
    } else {
      error_ = "the server sent a frame the game does not take";
      return false;
    }
  }
  // The loop ends the same way for a broken stream as for a frame still incomplete.
  if (reader_.broken()) error_ = "the server's stream is broken: " + reader_.error();
  return error_.empty();
}

void ServerInput::holderIs(uint8_t slot) {
  // Naming the same holder again keeps the keys typed ahead.
  if (slot != holder_) keys_.clear();
  holder_ = slot;
}

uint16_t ServerInput::takeKey() {
  // Call only when hasKey() is true: front() on an empty deque is undefined.
  const uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace qmx::pc
