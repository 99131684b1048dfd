/*
 * Plays one seat through two loops of asynchronous callbacks, which hold a shared pointer that
 * keeps the bot alive. The read loop decodes a frame, updates the status or the page, and ends in
 * answer() or think(). The typing loop runs from think() over a timer to type(), which sends one
 * key and fills waiting_; answer() empties it and calls think() again. No new key goes out while
 * waiting_ is full. Once left_ is set no key is typed and no further write begins, but reading
 * goes on until the connection reports its end.
 */
#include "bot.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>

namespace qmx::load {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace json = boost::json;

namespace {

// Gathers the call operators of several lambdas into one overload set, so that std::visit picks
// the lambda for the frame's type. A lambda taking auto gets just the types that no other lambda
// names.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Lets the template arguments be deduced from the lambdas in the braces, whose types cannot be
// written out.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// Opens nothing yet: start() calls shared_from_this(), which needs a shared_ptr that already owns
// the bot.
Bot::Bot(Run& run, Lane& lane, std::shared_ptr<LoadGame> game, std::string token, int slot, uint32_t seed)
    : run_(run),
      lane_(lane),
      game_(std::move(game)),
      token_(std::move(token)),
      slot_(slot),
      ws_(lane.io),
      thinkTimer_(lane.io),
      quietTimer_(lane.io),
      random_(seed) {}

// Connects, shakes hands, then sends the join and starts reading. The time taken here is the start
// of the join time, which ends at the first video frame.
void Bot::start() {
  startedAt_ = Clock::now();
  startMeasured_ = run_.measuring();
  beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(60));
  beast::get_lowest_layer(ws_).async_connect(
      run_.settings.server, [self = shared_from_this()](const beast::error_code& error) {
        if (error) {
          self->lane_.tally.fail("connect: " + error.message());
          return;
        }
        // leave() does not cancel a connect or handshake under way, so each step looks at left_
        // before it goes on.
        if (self->left_) return;
        // The 60 seconds cover the connect alone. From here the WebSocket stream has timeouts of
        // its own, and the two kinds must not run together.
        beast::get_lowest_layer(self->ws_).expires_never();
        // Keys are tiny messages: without this the system could hold one back to join it with
        // later data, and that delay would count as latency.
        beast::get_lowest_layer(self->ws_).socket().set_option(boost::asio::ip::tcp::no_delay(true));
        self->ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        self->ws_.binary(true);
        const auto& server = self->run_.settings.server;
        const std::string host = server.address().to_string() + ":" + std::to_string(server.port());
        self->ws_.async_handshake(host, "/api/games/" + self->game_->id() + "/play",
                                  [self](const beast::error_code& error) {
                                    if (error) {
                                      self->lane_.tally.fail("handshake: " + error.message());
                                      return;
                                    }
                                    if (self->left_) return;
                                    self->connected_ = true;
                                    ++self->run_.connections;
                                    self->write(net::encode(net::Join{self->token_}));
                                    self->read();
                                  });
      });
}

// Settles the waiting key before the socket goes, so that the game's list does not keep it
// pending. left_ is set first, which makes the think() at the end of answer() do nothing.
void Bot::leave() {
  if (left_) return;
  left_ = true;
  thinkTimer_.cancel();
  quietTimer_.cancel();
  if (waiting_) answer(Answer::Status);
  // With a write still under way the close is left to that write's handler in writeNext().
  if (ws_.is_open() && !writing_) {
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](const beast::error_code&) {});
  }
}

void Bot::read() {
  ws_.async_read(in_, [self = shared_from_this()](const beast::error_code& error, size_t size) {
    if (error) {
      self->closed(error);
      return;
    }
    if (self->run_.measuring()) {
      ++self->lane_.tally.framesIn;
      self->lane_.tally.bytesIn += static_cast<long>(size);
    }
    std::string why;
    const std::optional<net::Frame> frame =
        net::decode(static_cast<const uint8_t*>(self->in_.cdata().data()), self->in_.size(), &why);
    // One message is one frame, and async_read appends to the buffer, so it must be emptied before
    // the next read.
    self->in_.consume(self->in_.size());
    if (!frame) {
      self->lane_.tally.fail("a frame that does not decode: " + why);
    } else {
      self->onFrame(*frame);
    }
    self->read();
  });
}

// The connection ended: the game is over (1000), the server is stopping
// (1012, at the end of the run), the game closed the seat (4004: it was
// loaded with other players), or something went wrong.
void Bot::closed(const beast::error_code& error) {
  // Marks the bot as gone before answer() below can call think(), and remembers whether the bot
  // itself was leaving, in which case the end is no failure.
  const bool wasLeaving = std::exchange(left_, true);
  thinkTimer_.cancel();
  quietTimer_.cancel();
  if (waiting_) answer(Answer::Status);
  // A connection is counted only after its handshake, and this flag takes it off the count just
  // once.
  if (connected_) {
    connected_ = false;
    --run_.connections;
  }
  if (wasLeaving) return;
  // error::closed means that a close frame came and its code can be read; other errors have no
  // code to judge by.
  if (error != websocket::error::closed) {
    if (run_.phase.load() != Phase::Stopping) lane_.tally.fail("connection lost: " + error.message());
    return;
  }
  const auto code = static_cast<int>(ws_.reason().code);
  if (code == 1000) {
    game_->over();
  } else if (code == 4004 && status_.known) {
    ++lane_.tally.seatsClosedByGame;
  } else if (code != 1012 || run_.phase.load() != Phase::Stopping) {
    lane_.tally.fail("closed with " + std::to_string(code) + " " + std::string(ws_.reason().reason.c_str()));
  }
}

void Bot::onFrame(const net::Frame& frame) {
  std::visit(Overloaded{
                 [this](const net::Status& f) { onStatus(f.json); },
                 [this](const net::Video& f) {
                   // `first` counts cells, and a cell has two bytes: a run from cell 80 is copied
                   // to byte 160, the start of the second row.
                   std::copy(f.cells.begin(), f.cells.end(), page_.cells + 2 * f.first);
                   if (!sawScreen_ && startMeasured_) {
                     const std::chrono::duration<float, std::milli> took = Clock::now() - startedAt_;
                     lane_.tally.joinMs.push_back(took.count());
                     ++run_.screensJoined;
                   }
                   sawScreen_ = true;
                   onScreen(net::Kind::Video);
                 },
                 [this](const net::Mode&) {
                   onScreen(net::Kind::Mode);
                   // Blanks the characters and leaves the attribute bytes as they are; the quit
                   // question is looked for in this page.
                   for (size_t i = 0; i < sizeof page_.cells; i += 2) page_.cells[i] = ' ';
                 },
                 [this](const net::Cursor&) { onScreen(net::Kind::Cursor); },
                 [this](const net::Tone& f) {
                   // Tones play one after another: a 200 ms tone at time 0 and a 300 ms tone at 50
                   // end at 500, not at 350.
                   toneEnds_ = std::max(Clock::now(), toneEnds_) + std::chrono::milliseconds(f.ms);
                   onScreen(net::Kind::Tone);
                 },
                 [this](const net::End&) {
                   if (game_) game_->over();
                 },
                 [this](const auto&) { lane_.tally.fail("a frame that a client is not sent"); },
             },
             frame);
}

// A frame of the screen (or a tone) came: it must be for this seat, and it
// answers the key that waits. While another seat gives its orders in
// private this seat is sent nothing but the public screen whole, right
// after a status (a join, a hand-over, a connection that fell behind):
// mode, page, cursor.
void Bot::onScreen(net::Kind kind) {
  if (kind == net::Kind::Mode && afterStatus_) wholeScreen_ = true;
  const bool othersPrivate = status_.privateScreen && status_.keyboard != 0 && status_.keyboard != status_.you;
  if (!status_.known || (othersPrivate && !wholeScreen_)) ++lane_.tally.wrongSeat;
  if (kind == net::Kind::Cursor) wholeScreen_ = false;
  // Cleared by any frame of the screen or a tone, so only a mode that comes directly after a
  // status opens a whole screen.
  afterStatus_ = false;
  if (waiting_) {
    answer(Answer::Screen);
  } else {
    think();
  }
}

void Bot::onStatus(const std::string& text) {
  json::object status;
  try {
    status = json::parse(text).as_object();
  } catch (const std::exception&) {
    lane_.tally.fail("a status that is no JSON object");
    return;
  }
  Status now;
  now.known = true;
  now.you = static_cast<int>(status["you"].as_int64());
  now.keyboard = static_cast<int>(status["keyboard"].as_int64());
  now.privateScreen = status["private"].as_bool();
  const std::string state = status["state"].as_string().c_str();
  const std::string line = status["text"].as_string().c_str();
  now.over = state == "over";
  now.playing = state == "playing";
  now.live = !now.over && line != "the game is starting" && line != "the game is coming back";
  const json::array& seats = status["seats"].as_array();
  if (!seats.empty()) now.firstHuman = static_cast<int>(seats.front().at("slot").as_int64());

  // Another game's status, or another seat's.
  const bool ours = slot_ == 0 ? now.you == (seats.empty() ? 0 : now.firstHuman) : now.you == slot_;
  if (status["game"].as_string() != game_->id() || !ours) ++lane_.tally.wrongSeat;

  // status_ still holds the previous status here, so an invited seat is counted once, at its first
  // one.
  if (!status_.known && slot_ != 0) game_->seatJoined();
  const bool handedOver = status_.known && !now.sameHands(status_);
  status_ = now;
  afterStatus_ = true;
  wholeScreen_ = false;
  // lastSent_ outlives the answer, so a hand-over is noted on the last key even when a screen
  // frame has answered it already.
  if (handedOver && lastSent_) game_->handedOverAfter(*lastSent_);
  // Must follow the assignment to status_: answer() calls think(), which has to judge by the new
  // holder of the keyboard.
  if (handedOver && waiting_) answer(Answer::Status);
  if (now.live && slot_ == 0) game_->live();
  if (now.playing && slot_ == 0 && !run_.settings.setupOnly) game_->seatsNamed();
  think();
}

// Keyboard 0 names no seat: until play begins the creator's bot types then, and afterwards nobody
// does.
bool Bot::holdsKeyboard() const {
  if (!status_.known || !status_.live) return false;
  return status_.keyboard == 0 ? slot_ == 0 && !status_.playing : status_.keyboard == status_.you;
}

// A run that parks its games: the setup is typed, the game is in play and
// the screen is here, so the bot goes.
bool Bot::doneWithSetup() {
  // The script is empty as soon as its last key is taken, so waiting_ is checked too: the bot
  // stays until that key has its answer.
  if (!run_.settings.setupOnly || !game_->setupTyped() || waiting_ || !sawScreen_ || !status_.playing) return false;
  if (slot_ == 0) game_->setupDone();
  leave();
  return true;
}

// The holder looks at the screen until it has stood still for a while (a
// think time drawn afresh whenever the screen changes), then types: a
// player waits for the computer players' moves to end before he answers.
void Bot::think() {
  if (waiting_ || left_ || !run_.typing() || doneWithSetup() || !holdsKeyboard()) return;
  const int pace = run_.settings.paceMs;
  // Spreads the wait around the pace: with 1000 it is 500 plus 0 to 1000, so 500 to 1500 ms. A
  // pace of zero or less types without a wait.
  const int ms = pace <= 0 ? 0 : pace / 2 + static_cast<int>(random_() % static_cast<uint32_t>(pace + 1));
  // A wait already running is cancelled: the screen changed meanwhile. And
  // a player hears a tone out before he answers it.
  thinkTimer_.expires_at(std::max(Clock::now(), toneEnds_) + std::chrono::milliseconds(ms));
  thinkTimer_.async_wait([self = shared_from_this()](const beast::error_code& error) {
    if (!error) self->type();
  });
}

// Sends one key and starts its clock. The conditions of think() are checked again because the
// status may have changed while the timer ran.
void Bot::type() {
  if (waiting_ || left_ || !run_.typing() || doneWithSetup() || !holdsKeyboard()) return;
  // Taking a key uses it up, so this comes after the checks: a key taken and not sent would be
  // lost from the setup script.
  const uint16_t key = game_->nextKey(page_);
  waiting_ = game_->sent(key);
  lastSent_ = waiting_;
  ++run_.outstanding;
  sentAt_ = Clock::now();
  // Fixed at the sending, so a key typed before the measured time stays out of the figures even if
  // its answer falls within it.
  sentMeasured_ = run_.measuring();
  if (sentMeasured_) ++lane_.tally.keysSent;
  write(net::encode(net::Key{key}));
  // Some keys may change nothing on the screen. After this time the key counts as quiet and the
  // bot types on instead of waiting for ever.
  quietTimer_.expires_after(std::chrono::milliseconds(run_.settings.quietMs));
  quietTimer_.async_wait([self = shared_from_this()](const beast::error_code& error) {
    if (!error && self->waiting_) self->answer(Answer::Quiet);
  });
}

// Closes the waiting key; waiting_ must hold one, as its index is read at once. A quiet key is
// counted but gives no latency, since its time would be just the length of the timer.
void Bot::answer(Answer answer) {
  game_->answered(*waiting_, answer);
  waiting_.reset();
  --run_.outstanding;
  quietTimer_.cancel();
  if (sentMeasured_) {
    if (answer == Answer::Quiet) {
      ++lane_.tally.keysQuiet;
    } else {
      const std::chrono::duration<float, std::milli> took = Clock::now() - sentAt_;
      lane_.tally.latencyMs.push_back(took.count());
    }
  }
  think();
}

void Bot::write(std::vector<uint8_t> bytes) {
  out_.push_back(std::move(bytes));
  writeNext();
}

// Keeps one write in flight, as the stream allows no second async_write before the first is done.
// The front buffer stays in the queue until the handler runs, because the write reads from it.
void Bot::writeNext() {
  if (writing_ || out_.empty() || left_) return;
  writing_ = true;
  ws_.async_write(asio::buffer(out_.front()), [self = shared_from_this()](const beast::error_code& error, size_t) {
    self->writing_ = false;
    self->out_.pop_front();
    if (error) return;
    // The bot left during this write, so the close that leave() put off happens here, and frames
    // still queued are dropped.
    if (self->left_ && self->ws_.is_open()) {
      self->ws_.async_close(websocket::close_code::normal, [self](const beast::error_code&) {});
      return;
    }
    self->writeNext();
  });
}

}  // namespace qmx::load
