#include "server/game.h"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/serialize.hpp>

#include "pc/cp437.h"
#include "server/log.h"
#include "server/player.h"
#include "server/tokens.h"

namespace qmx::server {

namespace asio = boost::asio;
namespace json = boost::json;

namespace {

// A program that does not read its keys is sent no more of them.
constexpr size_t kMaxToProgram = 65536;

constexpr const char* kNoSuchGame = "no such game";

Bytes bytesOf(const net::Frame& frame) { return std::make_shared<const std::vector<uint8_t>>(net::encode(frame)); }

std::string utf8Name(const std::string& cp437) {
  std::string out;
  for (char c : cp437) pc::appendUtf8(out, pc::cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

Game::Game(asio::io_context& io, Reaper& reaper, const GameSettings& settings, Record record)
    : strand_(asio::make_strand(io)),
      writes_(asio::make_strand(settings.disk)),
      reaper_(reaper),
      settings_(settings),
      folder_(settings.data, record.id),
      record_(std::move(record)),
      socket_(strand_) {
  if (!record_.seats.empty()) table_.setSeats(record_.seats);
  if (record_.state == State::Over) table_.setOver();
}

std::optional<Record> Game::make(const GameSettings& settings, std::string* token, std::string* why) {
  Record record;
  *token = newToken();
  record.creatorHash = hashOf(*token);
  // A game's number is chosen again in the unlikely case it is taken.
  for (int attempt = 0; attempt < 8; ++attempt) {
    record.id = newGameId(settings.idPrefix);
    if (GameFolder(settings.data, record.id).create(why)) break;
    record.id.clear();
  }
  if (record.id.empty()) return std::nullopt;
  for (int slot = 1; slot <= net::kMaxSlot; ++slot) {
    record.invitationHashes[static_cast<size_t>(slot - 1)] = hashOf(invitationToken(*token, record.id, slot));
  }
  if (!GameFolder(settings.data, record.id).save(record, why)) return std::nullopt;
  return record;
}

void Game::log(const std::string& line) const { logLine("game " + record_.id + ": " + line); }

// The record is written and synced away from the game's strand, so that a
// slow disk holds up no key. A record written late is no loss: the journal
// brings the game back, and the program's seats and end, told again as it
// replays, write the record again.
void Game::save() {
  asio::post(writes_, [folder = folder_, record = record_] {
    std::string why;
    if (!folder.save(record, &why)) logLine("game " + record.id + ": " + why);
  });
}

// ---------------------------------------------------------------- the program

void Game::start(bool fresh) {
  if (record_.state == State::Over) return;
  launch(!fresh);
}

void Game::launch(bool replay) {
  std::vector<std::string> args{"--remote", std::to_string(kGameSocketFd)};
  replaying_ = false;
  if (replay) {
    std::string why;
    switch (folder_.setAsideJournal(&why)) {
      case GameFolder::Aside::Ready:
        replaying_ = true;
        args.insert(args.end(), {"--replay", "../journal.old.qmj", "--replay-speed", "0"});
        break;
      case GameFolder::Aside::NoJournal:
        break;
      case GameFolder::Aside::Failed:
        ended(net::End{1, "the game could not be brought back: " + why});
        return;
    }
  }
  args.insert(args.end(), {"--record", "../journal.qmj"});

  const unsigned generation = ++generation_;
  std::weak_ptr<Game> weak = weak_from_this();
  Reaper::Ended onEnd = [weak, generation](int waitStatus) {
    if (auto self = weak.lock()) {
      asio::post(self->strand_, [self, generation, waitStatus] { self->reaped(generation, waitStatus); });
    }
  };
  std::string why;
  const std::optional<Started> started =
      reaper_.start({settings_.program, args, folder_.folder(), folder_.log()}, std::move(onEnd), &why);
  if (!started) {
    ended(net::End{1, "the game could not be started: " + why});
    return;
  }
  pid_ = started->pid;
  reaped_ = false;
  live_ = false;
  reader_ = net::StreamReader();
  outgoing_.clear();
  boost::system::error_code error;
  socket_.assign(asio::local::stream_protocol(), started->socket, error);
  streamOpen_ = !error;
  if (error) {
    log("cannot use its socket: " + error.message());
    ::close(started->socket);
    reaper_.signal(pid_, SIGKILL);
  } else {
    readProgram();
  }
  table_.setProgram(replaying_ ? Table::Program::ComingBack : Table::Program::Starting);
  if (replaying_) log("coming back from its journal");
  broadcastStatus();
}

void Game::readProgram() {
  const unsigned generation = generation_;
  socket_.async_read_some(asio::buffer(readBuffer_),
                          [self = shared_from_this(), generation](const boost::system::error_code& error, size_t size) {
                            if (generation != self->generation_ || !self->streamOpen_) return;
                            if (error) {
                              self->streamEnded();
                              return;
                            }
                            self->reader_.feed(self->readBuffer_.data(), size);
                            while (std::optional<net::Frame> frame = self->reader_.next()) {
                              self->fromProgram(*frame);
                              if (!self->streamOpen_) return;
                            }
                            if (self->reader_.broken()) {
                              self->brokenStream(self->reader_.error());
                              return;
                            }
                            self->readProgram();
                          });
}

void Game::brokenStream(const std::string& why) {
  log("its program sent " + why + "; it is stopped");
  reaper_.signal(pid_, SIGKILL);
  streamEnded();
}

void Game::toProgram(const net::Frame& frame) {
  if (!streamOpen_ || outgoing_.size() > kMaxToProgram) return;
  net::appendStreamed(frame, &outgoing_);
  writeProgram();
}

void Game::writeProgram() {
  if (!inFlight_.empty() || outgoing_.empty() || !streamOpen_) return;
  inFlight_.swap(outgoing_);
  const unsigned generation = generation_;
  asio::async_write(socket_, asio::buffer(inFlight_),
                    [self = shared_from_this(), generation](const boost::system::error_code& error, size_t) {
                      self->inFlight_.clear();
                      // A failed write to the current program: its stream
                      // is ending. An earlier program's: the current one's
                      // frames may be waiting behind it.
                      if (error && generation == self->generation_) return;
                      self->writeProgram();
                    });
}

void Game::streamEnded() {
  if (!streamOpen_) return;
  streamOpen_ = false;
  boost::system::error_code ignored;
  socket_.close(ignored);
  outgoing_.clear();
  if (reaped_) processGone();
}

void Game::reaped(unsigned generation, int waitStatus) {
  if (generation != generation_) return;
  reaped_ = true;
  lastWaitStatus_ = waitStatus;
  log("its program ended (" + describeEnd(waitStatus) + ")");
  if (!streamOpen_) processGone();
}

// The process has ended and its last frame is read: what now.
void Game::processGone() {
  pid_ = -1;
  live_ = false;
  if (stopping_) {
    if (stopped_) std::exchange(stopped_, nullptr)();
    return;
  }
  if (record_.state == State::Over) return;
  if (retried_) {
    ended(net::End{exitStatusOf(lastWaitStatus_), "the game could not be brought back"});
    return;
  }
  retried_ = true;
  launch(true);
}

void Game::shutdown(std::function<void()> stopped) {
  stopping_ = true;
  for (const Attached& a : attached_) a.player->close(1012, "the server is restarting", false);
  attached_.clear();
  if (pid_ < 0) {
    stopped();
    return;
  }
  stopped_ = std::move(stopped);
  // The program ends as soon as its stream closes; its journal holds all.
  streamEnded();
}

// ---------------------------------------------------------------- what the program says

void Game::fromProgram(const net::Frame& frame) {
  std::visit(Overloaded{
                 [this](const net::Video& f) { show(f); },
                 [this](const net::Cursor& f) { show(f); },
                 [this](const net::Mode& f) { show(f); },
                 [this](const net::Tone& f) { toAudience(table_.audience(), bytesOf(f)); },
                 [this](const net::Keyboard& f) { changeWho([&] { table_.setKeyboard(f); }); },
                 [this](const net::Seats& f) { seatsNamed(f); },
                 [this](const net::Waiting&) { waiting(); },
                 [this](const net::End& f) { ended(f); },
                 [this](const auto&) { brokenStream("a frame that a game does not send"); },
             },
             frame);
}

template <class F>
void Game::show(const F& frame) {
  const Audience audience = table_.audience();
  table_.screen(audience).apply(frame);
  toAudience(audience, bytesOf(frame));
}

// The keyboard changes hands, or the human players are named: a seat whose
// view changes is sent its new screen whole, a seat whose token no longer
// opens a seat is closed, and everyone gets the new status.
void Game::changeWho(const std::function<void()>& change) {
  std::vector<Audience> before;
  for (const Attached& a : attached_) before.push_back(table_.viewOf(a.seat));
  change();
  std::vector<Attached> kept;
  for (size_t i = 0; i < attached_.size(); ++i) {
    const Attached& a = attached_[i];
    if (!table_.isOpen(a.seat)) {
      a.player->close(4004, kNoSuchGame, false);
      table_.disconnect(a.seat);
      log("seat " + std::to_string(a.seat) + " closed: it is no longer a human player's");
      continue;
    }
    if (table_.viewOf(a.seat) != before[i] && !replaying_) {
      for (const Bytes& frame : wholeView(a.seat)) a.player->send(frame);
    }
    kept.push_back(a);
  }
  attached_ = std::move(kept);
  if (!replaying_) broadcastStatus();
}

void Game::seatsNamed(const net::Seats& seats) {
  std::vector<SeatName> named;
  for (const net::Seat& s : seats.seats) named.push_back({s.slot, utf8Name(s.name)});
  changeWho([&] { table_.setSeats(named); });
  if (record_.seats != table_.seats() || record_.state != table_.state()) {
    record_.seats = table_.seats();
    record_.state = table_.state();
    save();
  }
}

void Game::waiting() {
  if (live_) return;
  if (replaying_) {
    // Caught up: the journal it replayed goes before any key goes in, so
    // that a later start replays the new journal, which holds it all.
    std::string why;
    if (!folder_.dropOldJournal(&why)) {
      log(why);
      return;
    }
  }
  live_ = true;
  retried_ = false;
  table_.setProgram(Table::Program::Live);
  if (replaying_) {
    replaying_ = false;
    log("brought back");
    for (const Attached& a : attached_) a.player->sendWhole(wholeView(a.seat));
  } else {
    broadcastStatus();
  }
}

void Game::ended(const net::End& end) {
  if (record_.state == State::Over) return;
  table_.setOver();
  record_.state = State::Over;
  record_.end = end;
  save();
  log("over (status " + std::to_string(end.status) + ")");
  for (const Attached& a : attached_) {
    farewell(*a.player, a.seat);
    table_.disconnect(a.seat);
  }
  attached_.clear();
}

// A seat of a game that is over is sent its last screen whole (whatever it
// missed, were it behind) and how the game ended, and closed with 1000.
void Game::farewell(Player& player, SeatId seat) {
  std::vector<Bytes> frames = wholeView(seat);
  if (record_.end) frames.push_back(bytesOf(*record_.end));
  player.sendWhole(std::move(frames));
  player.close(1000, "the game is over", true);
}

// ---------------------------------------------------------------- the seats

// The one place where the program's screens and tones go out: to the seats
// whose view is the screen they belong to.
void Game::toAudience(Audience audience, const Bytes& frame) {
  // A replay's screens and tones are the past: the seats get the whole
  // screen once the program has caught up.
  if (replaying_) return;
  for (const Attached& a : attached_) {
    if (table_.viewOf(a.seat) == audience) a.player->send(frame);
  }
}

// The seat's status and the whole screen of its view.
std::vector<Bytes> Game::wholeView(SeatId seat) {
  std::vector<Bytes> frames{statusFor(seat)};
  for (const net::Frame& frame : table_.screen(table_.viewOf(seat)).whole()) frames.push_back(bytesOf(frame));
  return frames;
}

Bytes Game::statusFor(SeatId seat) const { return bytesOf(net::Status{table_.status(seat, record_.id)}); }

void Game::broadcastStatus() {
  for (const Attached& a : attached_) a.player->send(statusFor(a.seat));
}

const Game::Attached* Game::attached(const Player* player) const {
  for (const Attached& a : attached_) {
    if (a.player.get() == player) return &a;
  }
  return nullptr;
}

// The seat whose token this is. Every stored hash is compared, in constant
// time, whichever matches.
std::optional<SeatId> Game::seatOf(const std::string& token) const {
  if (!isToken(token)) return std::nullopt;
  const std::string hash = hashOf(token);
  std::optional<SeatId> seat;
  if (sameHash(hash, record_.creatorHash)) seat = kCreator;
  for (size_t i = 0; i < record_.invitationHashes.size(); ++i) {
    if (sameHash(hash, record_.invitationHashes[i])) seat = static_cast<SeatId>(i + 1);
  }
  return seat;
}

void Game::join(const std::shared_ptr<Player>& player, const std::string& token) {
  const std::optional<SeatId> seat = seatOf(token);
  if (!seat || !table_.isOpen(*seat)) {
    log(seat ? "a join refused: that seat is not a human player's" : "a join refused: a wrong token");
    player->close(4004, kNoSuchGame, false);
    return;
  }
  if (stopping_) {
    player->close(1012, "the server is restarting", false);
    return;
  }
  if (record_.state == State::Over) {
    farewell(*player, *seat);
    return;
  }
  const std::string name = "seat " + std::to_string(*seat);
  for (auto it = attached_.begin(); it != attached_.end(); ++it) {
    if (it->seat == *seat) {
      it->player->close(4001, "this seat was taken over by another connection", false);
      attached_.erase(it);
      log(name + " taken over by a new connection");
      break;
    }
  }
  table_.connect(*seat);
  player->sendWhole(wholeView(*seat));
  log(name + " joined");
  for (const Attached& a : attached_) a.player->send(statusFor(a.seat));
  attached_.push_back({*seat, player});
}

void Game::leave(const Player* player) {
  for (auto it = attached_.begin(); it != attached_.end(); ++it) {
    if (it->player.get() == player) {
      const SeatId seat = it->seat;
      attached_.erase(it);
      table_.disconnect(seat);
      log("seat " + std::to_string(seat) + " left");
      broadcastStatus();
      return;
    }
  }
}

void Game::key(const Player* player, uint16_t key) {
  const Attached* a = attached(player);
  if (!a || !live_ || !table_.holdsKeyboard(a->seat)) return;
  toProgram(net::SeatKey{table_.keyboard().slot, key});
}

void Game::breakKey(const Player* player, net::BreakKind which) {
  const Attached* a = attached(player);
  if (!a || !live_ || !table_.holdsKeyboard(a->seat)) return;
  toProgram(net::SeatBreak{table_.keyboard().slot, which});
}

void Game::resend(const std::shared_ptr<Player>& player) {
  if (const Attached* a = attached(player.get())) player->sendWhole(wholeView(a->seat));
}

std::optional<std::string> Game::describe(const std::string& token, const std::string& linkStart) const {
  const std::optional<SeatId> seat = seatOf(token);
  if (!seat || !table_.isOpen(*seat)) return std::nullopt;
  // The seats with their invitations: all of them for the creator, its
  // own for any other seat.
  json::object summary = table_.summary();
  json::array seats;
  for (const json::value& s : summary["seats"].as_array()) {
    const int slot = static_cast<int>(s.at("slot").as_int64());
    json::value invitation = nullptr;
    if (table_.slotOf(*seat) == slot) {
      invitation = json::string(linkStart + token);
    } else if (*seat == kCreator) {
      invitation = json::string(linkStart + invitationToken(token, record_.id, slot));
    }
    seats.push_back(json::object{{"slot", slot},
                                 {"name", s.at("name")},
                                 {"invitation", std::move(invitation)},
                                 {"connected", s.at("connected")}});
  }
  summary["seats"] = std::move(seats);
  json::object answer{{"game", record_.id}};
  for (auto& field : summary) answer.emplace(field.key(), std::move(field.value()));
  if (record_.end) {
    answer.emplace("end", json::object{{"status", record_.end->status}, {"message", record_.end->message}});
  } else {
    answer.emplace("end", nullptr);
  }
  return json::serialize(answer);
}

}  // namespace qmx::server
