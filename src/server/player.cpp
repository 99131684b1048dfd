#include "server/player.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>

#include "net/frames.h"
#include "server/game.h"
#include "server/games.h"
#include "server/log.h"
#include "server/tokens.h"

namespace qmx::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A client frame is a few bytes; the largest, a join, is 35.
constexpr size_t kMaxClientMessage = 1024;
// A connection that says nothing is closed after this.
constexpr std::chrono::seconds kJoinWait{30};

}  // namespace

Player::Player(beast::tcp_stream&& stream, std::shared_ptr<Games> games, std::string game)
    : ws_(std::move(stream)), games_(std::move(games)), gameId_(std::move(game)), joinTimer_(ws_.get_executor()) {
  games_->playerBorn();
}

Player::~Player() { games_->playerGone(); }

void Player::start(Request upgrade) {
  beast::get_lowest_layer(ws_).expires_never();
  ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
  ws_.read_message_max(kMaxClientMessage);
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
  if (!ws_.got_binary()) {
    refuse("text messages are not used");
    return;
  }
  std::string why;
  const auto data = static_cast<const uint8_t*>(buffer_.cdata().data());
  const std::optional<net::Frame> frame = net::decode(data, buffer_.size(), &why);
  if (!frame) {
    refuse(why);
    return;
  }
  const net::Kind kind = net::kindOf(*frame);
  if (!joined_) {
    if (kind != net::Kind::Join) {
      refuse("the first frame is join");
      return;
    }
    joined_ = true;
    joinTimer_.cancel();
    std::shared_ptr<Game> game = games_->find(gameId_);
    if (!game) {
      logLine("a join refused: " + (isGameId(gameId_) ? "no game " + gameId_ : std::string("a malformed game number")));
      close(4004, "no such game", false);
      return;
    }
    game_ = game;
    asio::post(game->strand(), [game, self = shared_from_this(), token = std::get<net::Join>(*frame).token] {
      game->join(self, token);
    });
    return;
  }
  const std::shared_ptr<Game>& game = game_;
  if (!game) return;
  if (kind == net::Kind::Key) {
    asio::post(game->strand(),
               [game, self = shared_from_this(), key = std::get<net::Key>(*frame).key] { game->key(self.get(), key); });
  } else if (kind == net::Kind::Break) {
    asio::post(game->strand(), [game, self = shared_from_this(), which = std::get<net::Break>(*frame).which] {
      game->breakKey(self.get(), which);
    });
  } else {
    refuse(kind == net::Kind::Join ? "join comes once" : "a frame that a client does not send");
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

// Writes the queue out, one message at a time; then the close, if one is
// asked; and asks the game for the whole screen once a connection that
// fell behind has caught up with what it had.
void Player::write() {
  if (gone_ || queue_.writing()) return;
  if (Bytes frame = queue_.take()) {
    ws_.async_write(asio::buffer(*frame), [self = shared_from_this(), frame](const beast::error_code& error, size_t) {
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
  queue_.clear();
  // The game is let go: it may be parked, and forgotten.
  if (std::shared_ptr<Game> game = std::exchange(game_, nullptr)) {
    Game::Strand& strand = game->strand();
    asio::post(strand, [game = std::move(game), self = shared_from_this()] { game->leave(self.get()); });
  }
}

}  // namespace qmx::server
