/*
 * Keeps a WebSocket to the game server on a thread of its own and trades frames with the client
 * loop. live() runs one session() after another; each connects, joins, then reads in readIn()
 * while a detached writeOut() sends. Arriving events cross to the loop through a queue under the
 * mutex, while frames to send are posted to the thread, which alone touches the outbox. start()
 * has to come first, since it launches the thread and waits for the promise that reportStart()
 * fills.
 */
#include "client/native/websocket.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/system/system_error.hpp>
#include <memory>

namespace qmx::client::native {

namespace websocket = beast::websocket;

// A type of its own can be declared ahead in websocket.h, which then needs no Beast WebSocket
// header.
struct WebSocketConnection::Socket : websocket::stream<AnyStream> {
  using websocket::stream<AnyStream>::stream;
};

namespace {

// What the outbox holds at most: keys typed while the server reads none.
constexpr size_t kMostOutgoing = 256;
// The server restarts: the client joins again.
constexpr int kServerRestarting = 1012;
// With no word from the server for this long, the connection is dead; the
// client pings it after half of it.
constexpr std::chrono::seconds kSilentServer{30};
// A timer set to this does not expire in practice; a cancel() ends the wait.
constexpr auto kUntilCancelled = asio::steady_timer::time_point::max();

}  // namespace

// A cancelled wait completes with an error, which is dropped here so that expiry and cancel resume
// the caller alike. Callers look at their own state afterwards to learn what changed.
asio::awaitable<void> WebSocketConnection::pause(asio::steady_timer& timer, asio::steady_timer::time_point until) {
  boost::system::error_code ignored;
  timer.expires_at(until);
  co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
}

WebSocketConnection::WebSocketConnection(Server server) : server_(std::move(server)) {}

WebSocketConnection::~WebSocketConnection() { stop(); }

std::optional<NetEvent> WebSocketConnection::start() {
  std::future<std::optional<NetEvent>> first = started_.get_future();
  // Spawned before the thread runs, because io_.run() returns at once when it has no work.
  asio::co_spawn(io_, live(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
  return first.get();
}

void WebSocketConnection::setWaker(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

// Does nothing when the thread never started or is already joined, so the destructor may follow an
// earlier stop(). It must not be called on the network thread, which cannot join itself.
void WebSocketConnection::stop() {
  if (!thread_.joinable()) return;
  io_.stop();
  thread_.join();
}

std::optional<NetEvent> WebSocketConnection::next() {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  NetEvent event = std::move(queue_.front());
  queue_.pop_front();
  queuedBytes_ -= event.bytes.size();
  // The reader is woken only once both limits are met again. With 1,500,000 bytes queued, taking a
  // frame of 100,000 leaves 1,400,000, still over 1,048,576, and the reader stays asleep.
  if (readerWaits_ && !fullLocked()) {
    readerWaits_ = false;
    // Posted, since the timer belongs to the network thread.
    asio::post(io_, [this] { room_.cancel(); });
  }
  return event;
}

void WebSocketConnection::send(const net::Frame& frame) {
  // The frame is encoded on the caller's thread, and the rest runs on the network thread. What is
  // sent while no session is open, or while 256 messages wait, is dropped.
  asio::post(io_, [this, bytes = net::encode(frame)]() mutable {
    if (!open_ || outbox_.size() >= kMostOutgoing) return;
    outbox_.push_back(std::move(bytes));
    outgoing_.cancel();
  });
}

bool WebSocketConnection::fullLocked() const {
  return queue_.size() >= kMostQueued || queuedBytes_ >= kMostQueuedBytes;
}

void WebSocketConnection::arrived(NetEvent event) {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    // Counted before the move below empties the event.
    queuedBytes_ += event.bytes.size();
    queue_.push_back(std::move(event));
    wake = wake_;
  }
  // Called after the lock is released, so a waker that leads into next() does not meet a held
  // mutex.
  if (wake) wake();
}

void WebSocketConnection::reportStart(std::optional<NetEvent> refusal) {
  // A promise takes one value, and readIn() calls this after each frame.
  if (startReported_) return;
  startReported_ = true;
  started_.set_value(std::move(refusal));
}

asio::awaitable<void> WebSocketConnection::live() {
  auto wait = kFirstRetry;
  for (;;) {
    const Outcome outcome = co_await session();
    const bool closed = outcome.kind == Outcome::Kind::Closed;
    // Until a first frame has come, any ending is handed to start() and there is no retry, not
    // even for a restarting server.
    if (!startReported_) {
      reportStart(NetEvent{closed ? NetEvent::Kind::Closed : NetEvent::Kind::Lost, {}, outcome.code, outcome.why});
      co_return;
    }
    if (closed && outcome.code != kServerRestarting) {
      arrived({NetEvent::Kind::Closed, {}, outcome.code, outcome.why});
      co_return;
    }
    // Said once for a connection that was up; the attempts after it fail
    // in silence.
    if (outcome.kind != Outcome::Kind::CouldNotConnect) {
      arrived({NetEvent::Kind::Lost, {}, 0, outcome.why});
      wait = kFirstRetry;
    }
    // After a drop the waits run 250, 500, 1000, 2000, 4000 and then 8000 ms, until a session gets
    // through and its end resets them.
    co_await pause(retry_, asio::steady_timer::clock_type::now() + wait);
    wait = std::min(wait * 2, kLongestRetry);
  }
}

asio::awaitable<WebSocketConnection::Outcome> WebSocketConnection::session() {
  std::shared_ptr<Socket> socket;
  const net::Link& link = server_.link;
  try {
    socket = std::make_shared<Socket>(co_await connect(server_));
    socket->set_option(websocket::stream_base::timeout{kNetworkTimeout, kSilentServer, true});
    socket->set_option(websocket::stream_base::decorator(
        [](websocket::request_type& request) { request.set(beast::http::field::user_agent, "quelmordanix"); }));
    socket->read_message_max(net::kMaxFrame);
    socket->binary(true);
    co_await socket->async_handshake(net::hostAndPort(link), "/api/games/" + link.game + "/play", asio::use_awaitable);
    const std::vector<uint8_t> join = net::encode(net::Join{link.token});
    co_await socket->async_write(asio::buffer(join), asio::use_awaitable);
  } catch (const boost::system::system_error& e) {
    co_return Outcome{Outcome::Kind::CouldNotConnect, e.code().message()};
  }
  open_ = true;
  // Keys left over from an earlier connection are not sent on this one.
  outbox_.clear();
  // The writer may outlast this session, and open_ may be true again for the next one by then, so
  // each session has its own flag.
  auto alive = std::make_shared<bool>(true);
  asio::co_spawn(io_, writeOut(socket, alive), asio::detached);
  Outcome outcome = co_await readIn(*socket);
  open_ = false;
  *alive = false;
  // Wakes a writer that waits for frames, so that it sees the flag and ends; closing the socket
  // ends a write under way.
  outgoing_.cancel();
  boost::system::error_code ignored;
  socket->next_layer().tcp().socket().close(ignored);
  co_return outcome;
}

asio::awaitable<WebSocketConnection::Outcome> WebSocketConnection::readIn(Socket& socket) {
  for (;;) {
    beast::flat_buffer buffer;
    boost::system::error_code error;
    co_await socket.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    if (error == websocket::error::closed) {
      co_return Outcome{Outcome::Kind::Closed,
                        std::string(socket.reason().reason.data(), socket.reason().reason.size()),
                        socket.reason().code};
    }
    if (error) co_return Outcome{Outcome::Kind::Dropped, error.message()};
    const auto* bytes = static_cast<const uint8_t*>(buffer.cdata().data());
    // Queued before reportStart(), so the frame is there when start() returns.
    arrived({NetEvent::Kind::Frame, std::vector<uint8_t>(bytes, bytes + buffer.size()), 0, ""});
    reportStart(std::nullopt);
    bool full = false;
    {
      std::lock_guard lock(mutex_);
      // Set under the same lock as the test, so next() cannot make room in between without seeing
      // that the reader waits.
      full = readerWaits_ = fullLocked();
    }
    // The loop's next() ends this wait as soon as it has made room; that
    // cannot come before the wait begins, this thread being the one that
    // runs it.
    if (full) co_await pause(room_, kUntilCancelled);
  }
}

asio::awaitable<void> WebSocketConnection::writeOut(std::shared_ptr<Socket> socket, std::shared_ptr<bool> alive) {
  while (*alive) {
    while (!outbox_.empty() && *alive) {
      // Held in the coroutine, so the bytes outlive the asynchronous write that refers to them.
      const std::vector<uint8_t> bytes = std::move(outbox_.front());
      outbox_.pop_front();
      boost::system::error_code error;
      co_await socket->async_write(asio::buffer(bytes), asio::redirect_error(asio::use_awaitable, error));
      if (error) {
        // The reader finds the connection gone too.
        socket->next_layer().tcp().socket().close(error);
        co_return;
      }
    }
    // Tested again because the session may have ended during the last write; its cancel() would
    // then be past, and this wait would miss it.
    if (*alive) co_await pause(outgoing_, kUntilCancelled);
  }
}

}  // namespace qmx::client::native
