// What a client, a seat, a game and the whole server may take, so that
// nobody who can reach the server harms a game or the server: each limit a
// flag of the command line (options.cpp gives the defaults and their
// reasons), and the two that count over time or across connections: the
// keys of a seat each second, and the connections of one address.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qmx::server {

struct Limits {
  size_t frameBytes = 1024;                // --max-frame: a client's WebSocket message
  size_t requestBytes = 8192;              // --max-request: an HTTP request, head and body
  unsigned keysPerSecond = 30;             // --max-keys-per-second: of one seat (0: no limit)
  unsigned connectionsPerAddress = 32;     // --max-connections-per-address (0: no limit)
  unsigned games = 100;                    // --max-games: not over, on the server (0: no limit)
  unsigned gameFiles = 64;                 // --max-game-files: in a game's folder (0: no limit)
  uint64_t gameBytes = uint64_t{4} << 20;  // --max-game-bytes: in a game's folder (0: no limit)
  std::chrono::seconds sendTimeout{60};    // --send-timeout: for a client to take one message
};

// The keys of one seat: a bucket that holds one second's worth and fills
// at that rate, so that a burst as fast as a key held down repeats passes
// and a flood does not. A key that finds the bucket empty is dropped, never
// kept for later.
class KeyRate {
 public:
  using Clock = std::chrono::steady_clock;

  explicit KeyRate(unsigned perSecond) : perSecond_(perSecond), tokens_(perSecond) {}

  // Whether a key that comes at `now` counts.
  bool take(Clock::time_point now);

 private:
  unsigned perSecond_;
  double tokens_;
  Clock::time_point last_{};
  bool started_ = false;
};

// The connections open from each address, over every kind of connection
// (HTTP, WebSocket, TLS or not). Safe from any thread.
class AddressCount {
 public:
  explicit AddressCount(unsigned limit) : limit_(limit) {}

  // A connection's place in its address's count, given back when it ends.
  class Slot {
   public:
    Slot() = default;
    Slot(Slot&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), address_(std::move(other.address_)) {}
    Slot& operator=(Slot&& other) noexcept;
    ~Slot() { release(); }

   private:
    friend class AddressCount;
    Slot(std::shared_ptr<AddressCount> owner, std::string address);
    void release();

    std::shared_ptr<AddressCount> owner_;
    std::string address_;
  };

  // A place for one more connection from `address`, or nothing when it has
  // as many as it may.
  static std::optional<Slot> enter(const std::shared_ptr<AddressCount>& count, const std::string& address);

  unsigned limit() const { return limit_; }

 private:
  unsigned limit_;
  std::mutex mutex_;
  std::map<std::string, unsigned> open_;
};

}  // namespace qmx::server
