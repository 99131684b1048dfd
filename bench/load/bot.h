// One player of a load run: a WebSocket on one seat of a game. It joins,
// keeps its screen and status, and while its status says it holds the
// keyboard it types the game's next key, waits for the key's answer (the
// first frame after it, or a status that hands the keyboard over), thinks
// for a while and types again. The time from a key to its answer is the
// run's latency. It checks every frame it receives against its status: a
// seat is never sent a frame of another seat's private screen, nor the
// status of another game or seat.
#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "game.h"
#include "net/frames.h"
#include "run.h"

namespace qmx::load {

class Bot : public std::enable_shared_from_this<Bot> {
 public:
  // `slot` 0: the creator's seat.
  Bot(Run& run, Lane& lane, std::shared_ptr<LoadGame> game, std::string token, int slot, uint32_t seed);

  void start();
  // Leaves the game (its socket closed by the bot).
  void leave();

 private:
  struct Status {
    bool known = false;
    int you = 0;
    int keyboard = 0;
    bool privateScreen = false;
    bool live = false;
    bool playing = false;  // the setup is over
    bool over = false;
    int firstHuman = 0;

    bool sameHands(const Status& other) const {
      return keyboard == other.keyboard && privateScreen == other.privateScreen && live == other.live &&
             playing == other.playing && over == other.over;
    }
  };

  void read();
  void closed(const boost::beast::error_code& error);
  void onFrame(const net::Frame& frame);
  void onStatus(const std::string& json);
  void onScreen(net::Kind kind);
  bool holdsKeyboard() const;
  void think();
  bool doneWithSetup();
  void type();
  void answer(Answer answer);
  void write(std::vector<uint8_t> bytes);
  void writeNext();

  Run& run_;
  Lane& lane_;
  std::shared_ptr<LoadGame> game_;
  std::string token_;
  int slot_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer in_;
  std::deque<std::vector<uint8_t>> out_;
  bool writing_ = false;
  boost::asio::steady_timer thinkTimer_;
  boost::asio::steady_timer quietTimer_;
  std::mt19937 random_;
  Page page_;
  Status status_;
  bool afterStatus_ = false;  // the last frame was a status
  bool wholeScreen_ = false;  // a whole screen is coming (mode to cursor)
  bool left_ = false;
  bool connected_ = false;
  bool sawScreen_ = false;
  Clock::time_point startedAt_;
  bool startMeasured_ = false;
  std::optional<size_t> waiting_;   // the key without its answer yet
  std::optional<size_t> lastSent_;  // the bot's last key
  Clock::time_point sentAt_;
  Clock::time_point toneEnds_;  // the tones heard so far have sounded
  bool sentMeasured_ = false;
};

}  // namespace qmx::load
