// The native programs' connection to a game server: a WebSocket
// (Boost.Beast, over TLS for an https link) on a thread of its own, which
// hands what arrives to the client loop through a bounded queue and wakes
// it. When the connection drops, or the server restarts (close code 1012),
// it says so once and connects again by itself, waiting longer each time
// (up to kLongestRetry), and joins again: the server then sends the whole
// screen. Any other close of the server's is final.
//
// When the loop falls behind, the queue fills and the thread stops reading:
// the server's side of the connection waits, and nothing is dropped.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "client/native/network.h"
#include "client/native/server.h"

namespace qmx::client::native {

inline constexpr std::chrono::milliseconds kFirstRetry{250};
inline constexpr std::chrono::milliseconds kLongestRetry{8000};
// What may wait for the loop before the thread stops reading.
inline constexpr size_t kMostQueued = 1024;
inline constexpr size_t kMostQueuedBytes = 1 << 20;

class WebSocketConnection final : public NetConnection {
 public:
  // The server's link names the game and the seat's token.
  explicit WebSocketConnection(Server server);
  ~WebSocketConnection() override;
  WebSocketConnection(const WebSocketConnection&) = delete;
  WebSocketConnection& operator=(const WebSocketConnection&) = delete;

  std::optional<NetEvent> start() override;
  void setWaker(std::function<void()> wake) override;
  void stop() override;
  std::optional<NetEvent> next() override;
  void send(const net::Frame& frame) override;

 private:
  // How one connection ended.
  struct Outcome {
    enum class Kind { CouldNotConnect, Dropped, Closed };
    Kind kind = Kind::CouldNotConnect;
    std::string why;
    int code = 0;  // the server's close code
  };

  struct Socket;

  asio::awaitable<void> live();
  // One connection, from its start to its end.
  asio::awaitable<Outcome> session();
  asio::awaitable<Outcome> readIn(Socket& socket);
  asio::awaitable<void> writeOut(std::shared_ptr<Socket> socket, std::shared_ptr<bool> alive);
  // Waits until the time, or until the timer is cancelled.
  static asio::awaitable<void> pause(asio::steady_timer& timer, asio::steady_timer::time_point until);
  void arrived(NetEvent event);
  void reportStart(std::optional<NetEvent> refusal);
  bool fullLocked() const;

  Server server_;
  // The io_context first: its I/O objects below go before it.
  asio::io_context io_;
  asio::steady_timer room_{io_};      // the reader waits here for room in the queue
  asio::steady_timer outgoing_{io_};  // the writer waits here for frames to send
  asio::steady_timer retry_{io_};
  std::thread thread_;

  // The thread's alone.
  std::deque<std::vector<uint8_t>> outbox_;
  bool open_ = false;
  bool startReported_ = false;
  std::promise<std::optional<NetEvent>> started_;

  // Shared with the loop.
  std::mutex mutex_;
  std::deque<NetEvent> queue_;
  size_t queuedBytes_ = 0;
  bool readerWaits_ = false;
  std::function<void()> wake_;
};

}  // namespace qmx::client::native
