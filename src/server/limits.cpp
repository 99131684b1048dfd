/*
 * Refills a seat's bucket from the time between calls, and counts an address's open connections
 * through move-only slots that lower the count under the mutex when they go.
 */
#include "server/limits.h"

#include <algorithm>

namespace qmx::server {

bool KeyRate::take(Clock::time_point now) {
  if (perSecond_ == 0) return true;
  if (started_ && now > last_) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    // At 30 a second, half a second after the bucket ran dry gives 15 tokens; after two seconds
    // the cap leaves 30, not 60.
    tokens_ = std::min<double>(perSecond_, tokens_ + seconds * perSecond_);
  }
  // Time that runs backwards gives nothing back.
  if (!started_ || now > last_) last_ = now;
  started_ = true;
  if (tokens_ < 1) return false;
  tokens_ -= 1;
  return true;
}

AddressCount::Slot::Slot(std::shared_ptr<AddressCount> owner, std::string address)
    : owner_(std::move(owner)), address_(std::move(address)) {}

AddressCount::Slot& AddressCount::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    // The place already held is given back first, or its address would stay counted.
    release();
    owner_ = std::exchange(other.owner_, nullptr);
    address_ = std::move(other.address_);
  }
  return *this;
}

void AddressCount::Slot::release() {
  if (!owner_) return;
  std::lock_guard lock(owner_->mutex_);
  auto found = owner_->open_.find(address_);
  if (found != owner_->open_.end() && --found->second == 0) owner_->open_.erase(found);
  owner_.reset();
}

std::optional<AddressCount::Slot> AddressCount::enter(const std::shared_ptr<AddressCount>& count,
                                                      const std::string& address) {
  std::lock_guard lock(count->mutex_);
  // A new address starts at 0, which no limit refuses.
  unsigned& open = count->open_[address];
  if (count->limit_ != 0 && open >= count->limit_) return std::nullopt;
  ++open;
  return Slot(count, address);
}

}  // namespace qmx::server
