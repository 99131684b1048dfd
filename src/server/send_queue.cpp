/*
 * Keeps one connection's outgoing frames in order, the front one staying queued from take() until
 * written(); the lag goes from None to Behind when a push would pass the limit, to Asked through
 * wantsWhole(), and back to None through pushWhole().
 */
#include "server/send_queue.h"

namespace qmx::server {

Bytes bytesOf(const net::Frame& frame) { return std::make_shared<const std::vector<uint8_t>>(net::encode(frame)); }

void SendQueue::push(Bytes frame) {
  if (lag_ != Lag::None) return;
  // With a limit of 100 and 90 bytes queued, a frame of 10 still fits; one of 11 is lost along
  // with everything that waits.
  if (bytes_ + frame->size() > limit_) {
    dropWaiting();
    lag_ = Lag::Behind;
    return;
  }
  bytes_ += frame->size();
  frames_.push_back(std::move(frame));
}

void SendQueue::pushWhole(const std::vector<Bytes>& frames) {
  lag_ = Lag::None;
  for (const Bytes& frame : frames) {
    bytes_ += frame->size();
    frames_.push_back(frame);
  }
}

void SendQueue::clear() { dropWaiting(); }

void SendQueue::dropWaiting() {
  // The frame being written stays: a message cannot be cut.
  const size_t keep = writing_ ? 1 : 0;
  while (frames_.size() > keep) {
    bytes_ -= frames_.back()->size();
    frames_.pop_back();
  }
}

Bytes SendQueue::take() {
  if (writing_ || frames_.empty()) return nullptr;
  writing_ = true;
  return frames_.front();
}

void SendQueue::written() {
  if (!writing_) return;
  writing_ = false;
  bytes_ -= frames_.front()->size();
  frames_.pop_front();
}

bool SendQueue::wantsWhole() {
  if (lag_ != Lag::Behind || writing_ || !frames_.empty()) return false;
  lag_ = Lag::Asked;
  return true;
}

}  // namespace qmx::server
