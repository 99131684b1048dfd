// One WebSocket connection of a player (docs/PROTOCOL.md, "The
// WebSocket"): its join, the frames it sends, and a bounded queue of the
// frames it is sent. The game decides what goes into the queue; the
// connection only writes it out, in order, and closes with the code the
// game or its own checks give.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/limits.h"
#include "server/send_queue.h"
#include "server/tls.h"

namespace qmx::server {

class Game;
class Games;

// How far a client may fall behind before its frames are dropped for its
// whole screen later: some tens of whole screens.
inline constexpr size_t kSendLimit = 256 * 1024;

class Player : public std::enable_shared_from_this<Player> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;

  // `stream` is the HTTP connection that asked for the upgrade, with what
  // it holds; `game` the game number of its path.
  Player(AnyStream&& stream, Held held, std::shared_ptr<Games> games, std::string game, const Limits& limits);
  ~Player();

  void start(Request upgrade);

  // From the game, on any thread.
  void send(Bytes frame);
  void sendWhole(std::vector<Bytes> frames);
  // Closes the connection; with `afterQueued` once what is queued is sent.
  void close(uint16_t code, std::string reason, bool afterQueued);

 private:
  void read();
  void onFrame();
  void refuse(const std::string& reason);
  void write();
  void finished();

  boost::beast::websocket::stream<AnyStream> ws_;
  Held held_;
  std::shared_ptr<Games> games_;
  std::string gameId_;
  std::shared_ptr<Game> game_;  // from the join on, until the connection is gone
  boost::beast::flat_buffer buffer_;
  boost::asio::steady_timer joinTimer_;
  // A message that the client does not take within the limit ends the
  // connection: a client that reads nothing holds no seat for ever.
  boost::asio::steady_timer writeTimer_;
  std::chrono::seconds sendTimeout_;
  size_t frameBytes_;
  SendQueue queue_{kSendLimit};
  bool joined_ = false;
  bool gone_ = false;
  std::optional<boost::beast::websocket::close_reason> closing_;
  bool closeSent_ = false;
};

}  // namespace qmx::server
