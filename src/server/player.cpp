#include "server/player.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>

#include "net/frames.h"
#include "server/client_frame.h"
#include "server/game.h"
#include "server/games.h"
#include "server/log.h"
#include "server/tokens.h"

namespace qmx::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A connection that says nothing is closed after this.
constexpr std::chrono::seconds kJoinWait{30};
// What the system holds for a player beyond the send queue: some whole
// screens, more than a text game ever has in flight. A client that takes
// nothing then costs the server this and the queue, not the megabytes a
// socket's buffer grows to by itself.
constexpr int kSocketSendBuffer = 64 * 1024;

}  // namespace

Player::Player(AnyStream&& stream, Held held, std::shared_ptr<Games> games, std::string game, const Limits& limits)
    : ws_(std::move(stream)),
      held_(std::move(held)),
      games_(std::move(games)),
      gameId_(std::move(game)),
      joinTimer_(ws_.get_executor()),
      writeTimer_(ws_.get_executor()),
      sendTimeout_(limits.sendTimeout),
      frameBytes_(limits.frameBytes) {
  games_->playerBorn();
}

Player::~Player() { games_->playerGone(); }

void Player::start(Request upgrade) {
  ws_.next_layer().tcp().expires_never();
  boost::system::error_code ignored;
  ws_.next_layer().tcp().socket().set_option(asio::socket_base::send_buffer_size(kSocketSendBuffer), ignored);
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(frameBytes_);
  ws_.binary(true);
  ws_.async_accept(upgrade, [self = shared_from_this()](const beast::error_code& error) {
    if (error) return;
    self->joinTimer_.expires_after(kJoinWait);
    self->joinTimer_.async_wait([self](const beast::error_code& waited) {
      if (!waited && !self->joined_) self->refuse("no join");
    });
    self->read();
  });
}

void Player::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](const beast::error_code& error, size_t) {
    if (error) {
      // A message too large has been answered with 1009 by the stream.
      if (error == websocket::error::message_too_big) {
        logLine("a connection closed: a message larger than " + std::to_string(self->frameBytes_) + " bytes");
      }
      self->finished();
      return;
    }
    self->onFrame();
    self->buffer_.consume(self->buffer_.size());
    self->read();
  });
}

void Player::onFrame() {
  if (closing_) return;
  const auto data = static_cast<const uint8_t*>(buffer_.cdata().data());
  const ClientMessage message = takeClientMessage(data, buffer_.size(), ws_.got_binary(), joined_);
  if (!message.frame) {
    refuse(message.refusal);
    return;
  }
  if (const auto* join = std::get_if<net::Join>(&*message.frame)) {
    joined_ = true;
    joinTimer_.cancel();
    std::shared_ptr<Game> game = games_->find(gameId_);
    if (!game) {
      // As much work as a wrong token for a game that exists.
      matchNoGame(join->token);
      logLine("a join refused: " + (isGameId(gameId_) ? "no game " + gameId_ : std::string("a malformed game number")));
      close(4004, "no such game", false);
      return;
    }
    game_ = game;
    asio::post(game->strand(), [game, self = shared_from_this(), token = join->token] { game->join(self, token); });
    return;
  }
  const std::shared_ptr<Game>& game = game_;
  if (!game) return;
  if (const auto* key = std::get_if<net::Key>(&*message.frame)) {
    asio::post(game->strand(), [game, self = shared_from_this(), key = key->key] { game->key(self.get(), key); });
  } else if (const auto* pressed = std::get_if<net::Break>(&*message.frame)) {
    asio::post(game->strand(),
               [game, self = shared_from_this(), which = pressed->which] { game->breakKey(self.get(), which); });
  }
}

void Player::refuse(const std::string& reason) {
  logLine("a connection closed: " + reason);
  close(1008, reason, false);
}

void Player::send(Bytes frame) {
  asio::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
    if (self->gone_ || self->closing_) return;
    self->queue_.push(std::move(frame));
    self->write();
  });
}

void Player::sendWhole(std::vector<Bytes> frames) {
  asio::post(ws_.get_executor(), [self = shared_from_this(), frames = std::move(frames)] {
    if (self->gone_ || self->closing_) return;
    self->queue_.pushWhole(frames);
    self->write();
  });
}

void Player::close(uint16_t code, std::string reason, bool afterQueued) {
  asio::post(ws_.get_executor(), [self = shared_from_this(), code, reason = std::move(reason), afterQueued] {
    if (self->gone_ || self->closing_) return;
    self->closing_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
    self->joinTimer_.cancel();
    if (!afterQueued) self->queue_.clear();
    self->write();
  });
}

// Writes the queue out, one message at a time, each within the send
// timeout; then the close, if one is asked; and asks the game for the
// whole screen once a connection that fell behind has caught up with what
// it had.
void Player::write() {
  if (gone_ || queue_.writing()) return;
  if (Bytes frame = queue_.take()) {
    writeTimer_.expires_after(sendTimeout_);
    writeTimer_.async_wait([self = shared_from_this()](const beast::error_code& waited) {
      if (waited || self->gone_) return;
      logLine("a connection closed: it read nothing for " + std::to_string(self->sendTimeout_.count()) + " seconds");
      self->ws_.next_layer().tcp().close();
    });
    ws_.async_write(asio::buffer(*frame), [self = shared_from_this(), frame](const beast::error_code& error, size_t) {
      self->writeTimer_.cancel();
      self->queue_.written();
      if (!error) self->write();
    });
    return;
  }
  if (closing_) {
    if (!closeSent_) {
      closeSent_ = true;
      ws_.async_close(*closing_, [self = shared_from_this()](const beast::error_code&) {});
    }
    return;
  }
  if (queue_.wantsWhole() && game_) {
    asio::post(game_->strand(), [game = game_, self = shared_from_this()] { game->resend(self); });
  }
}

void Player::finished() {
  gone_ = true;
  joinTimer_.cancel();
  writeTimer_.cancel();
  queue_.clear();
  // The game is let go: it may be parked, and forgotten.
  if (std::shared_ptr<Game> game = std::exchange(game_, nullptr)) {
    Game::Strand& strand = game->strand();
    asio::post(strand, [game = std::move(game), self = shared_from_this()] { game->leave(self.get()); });
  }
}

}  // namespace qmx::server
