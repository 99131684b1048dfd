#include "server/game.h"

#include <boost/asio/post.hpp>
#include <boost/json/serialize.hpp>

#include "pc/cp437.h"
#include "server/games.h"
#include "server/log.h"
#include "server/player.h"
#include "server/tokens.h"

namespace qmx::server {

namespace asio = boost::asio;
namespace json = boost::json;

namespace {

constexpr const char* kNoSuchGame = "no such game";
constexpr const char* kTooMany = "too many are watching this game";
// A game that cannot be forgotten yet (someone holds it) is tried again
// after this at the soonest.
constexpr std::chrono::seconds kForgetRetry{1};

std::string utf8Name(const std::string& cp437) {
  std::string out;
  for (char c : cp437) pc::appendUtf8(out, pc::cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace

Game::Game(asio::io_context& io, Games& games, Reaper& reaper, const GameSettings& settings, Record record)
    : strand_(asio::make_strand(io)),
      games_(games),
      writes_(asio::make_strand(settings.disk)),
      reaper_(reaper),
      settings_(settings),
      folder_(settings.data, record.id),
      record_(std::move(record)),
      keyRates_(1 + net::kMaxSlot, KeyRate(settings.keysPerSecond)),
      idleTimer_(strand_) {
  if (!record_.seats.empty()) table_.setSeats(record_.seats);
  table_.setKeyboard(record_.keyboard);
  if (record_.state == State::Over) table_.setOver();
}

std::optional<Record> Game::make(const GameSettings& settings, bool spectate, std::string* token, std::string* why) {
  Record record;
  *token = newToken();
  record.creatorHash = hashOf(*token);
  record.spectate = spectate;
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
  record.spectatorHash = hashOf(spectatorToken(*token, record.id));
  if (!GameFolder(settings.data, record.id).save(record, why)) return std::nullopt;
  return record;
}

void Game::log(const std::string& line) const { logLine("game " + record_.id + ": " + line); }

// The record is written and synced away from the game's strand, so that a
// slow disk holds up no key; one game's records are written in order, and
// the game stays in memory until they are (Games::forget), so that it is
// never read back older than it is.
void Game::save(std::function<void()> written) {
  ++writing_;
  asio::post(writes_, [self = shared_from_this(), folder = folder_, record = record_, written = std::move(written)] {
    std::string why;
    if (!folder.save(record, &why)) logLine("game " + record.id + ": " + why);
    if (written) written();
    --self->writing_;
  });
}

// ---------------------------------------------------------------- the program

void Game::start() {
  launch(false);
  idle();
}

void Game::launch(bool replay) {
  std::vector<std::string> args = settings_.programArgs;
  args.insert(args.end(), {"--remote", std::to_string(kGameSocketFd)});
  replaying_ = false;
  live_ = false;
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

  std::weak_ptr<Game> weak = weak_from_this();
  Program::Events events{[weak](const net::Frame& frame) {
                           if (auto self = weak.lock()) self->fromProgram(frame);
                         },
                         [weak](const std::string& what) {
                           if (auto self = weak.lock()) self->log("its program " + what + "; it is stopped");
                         },
                         [weak](int waitStatus) {
                           if (auto self = weak.lock()) self->processGone(waitStatus);
                         }};
  std::string why;
  program_ = Program::start(strand_, reaper_, {settings_.program, args, folder_.folder(), folder_.log()},
                            std::move(events), &why);
  if (!program_) {
    ended(net::End{1, "the game could not be started: " + why});
    return;
  }
  table_.setProgram(replaying_ ? Table::Program::ComingBack : Table::Program::Starting);
  if (replaying_) log("coming back from its journal");
  broadcastStatus();
}

// The process has ended and its last frame is read: what now.
void Game::processGone(int waitStatus) {
  program_.reset();
  live_ = false;
  log("its program ended (" + describeEnd(waitStatus) + ")");
  if (stopping_) {
    if (stopped_) std::exchange(stopped_, nullptr)();
    return;
  }
  if (parking_) {
    parking_ = false;
    // Someone came while it was being parked.
    if (!attached_.empty()) launch(true);
    idle();
    return;
  }
  if (record_.state == State::Over) {
    idle();
    return;
  }
  if (retried_) {
    ended(net::End{exitStatusOf(waitStatus), "the game could not be brought back"});
    return;
  }
  retried_ = true;
  launch(true);
}

void Game::idle() {
  if (!attached_.empty() || !replays_.empty() || stopping_) return;
  // Nothing to park: the game is only forgotten, and may try again soon.
  const auto wait = program_ ? settings_.parkAfter : std::max(settings_.parkAfter, kForgetRetry);
  idleTimer_.expires_after(wait);
  idleTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
    if (!error) self->idleOver();
  });
}

void Game::idleOver() {
  if (!attached_.empty() || !replays_.empty() || stopping_ || parking_) return;
  if (program_) {
    // A game that is over has a program only while it ends.
    if (record_.state != State::Over) park();
  } else if (!games_.forget(*this)) {
    idle();
  }
}

// Its program is ended: its journal holds all, and brings it back where it
// stood. Who held the keyboard is kept, for the API while it is parked.
void Game::park() {
  parking_ = true;
  record_.keyboard = table_.keyboard();
  save();
  log("parked: nobody has been connected for a while");
  program_->close();
}

void Game::shutdown(std::function<void()> stopped) {
  stopping_ = true;
  idleTimer_.cancel();
  for (const Attached& a : attached_) a.player->close(1012, "the server is restarting", false);
  attached_.clear();
  for (const auto& replay : replays_) replay->stop(1012, "the server is restarting");
  if (!program_) {
    stopped();
    return;
  }
  stopped_ = std::move(stopped);
  // The program ends as soon as its stream closes; its journal holds all.
  program_->close();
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
                 [this](const auto&) { program_->refuse("a frame that a game does not send"); },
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
  record_.keyboard = table_.keyboard();
  record_.end = end;
  save([&games = games_, id = record_.id] { games.finishedWritten(id); });
  games_.finished();
  log("over (status " + std::to_string(end.status) + ")");
  for (const Attached& a : attached_) {
    farewell(*a.player, a.seat);
    table_.disconnect(a.seat);
  }
  attached_.clear();
  table_.setWatchers(0);
  idle();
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

// The seat's status and the whole screen of its view, once the program has
// drawn it: until then the seat keeps what it shows (screen.h).
std::vector<Bytes> Game::wholeView(SeatId seat) {
  std::vector<Bytes> frames{statusFor(seat)};
  const Screen& screen = table_.screen(table_.viewOf(seat));
  if (!screen.drawn()) return frames;
  for (const net::Frame& frame : screen.whole()) frames.push_back(bytesOf(frame));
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

bool Game::spectating() const { return record_.spectate && !record_.spectatorHash.empty() && settings_.spectators > 0; }

bool Game::watchable(const Record& record, const GameSettings& settings) {
  return record.state == State::Over && record.spectate && !record.spectatorHash.empty() && settings.spectators > 0;
}

int Game::watchers() const {
  return static_cast<int>(
      std::count_if(attached_.begin(), attached_.end(), [](const Attached& a) { return a.seat == kSpectator; }));
}

void Game::watchersChanged() {
  table_.setWatchers(watchers());
  broadcastStatus();
}

// The seat whose token this is; the spectators' only while they may watch.
std::optional<SeatId> Game::seatOf(const std::string& token) const {
  const std::optional<int> match =
      matchToken(token, {record_.creatorHash, record_.invitationHashes, record_.spectatorHash});
  if (match == kSpectatorsToken) return spectating() ? std::optional<SeatId>(kSpectator) : std::nullopt;
  return match;
}

void Game::join(const std::shared_ptr<Player>& player, const std::string& token) {
  if (token == net::kReplay) return watchReplay(player);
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
  const bool spectator = *seat == kSpectator;
  if (spectator && watchers() >= settings_.spectators) {
    log("a spectator refused: " + std::string(kTooMany));
    player->close(1013, kTooMany, false);
    return;
  }
  const std::string name = spectator ? "a spectator" : "seat " + std::to_string(*seat);
  for (auto it = attached_.begin(); it != attached_.end() && !spectator; ++it) {
    if (it->seat == *seat) {
      it->player->close(4001, "this seat was taken over by another connection", false);
      attached_.erase(it);
      log(name + " taken over by a new connection");
      break;
    }
  }
  idleTimer_.cancel();
  // A game without its program (parked, or not started since the server
  // did) is brought back; one being parked is, once its program is gone.
  if (!program_) launch(true);
  if (record_.state == State::Over) {
    farewell(*player, *seat);  // it could not be
    return;
  }
  if (spectator) {
    attached_.push_back({*seat, player});
    table_.setWatchers(watchers());
  } else {
    table_.connect(*seat);
  }
  player->sendWhole(wholeView(*seat));
  log(name + " joined");
  for (const Attached& a : attached_) {
    if (a.player != player) a.player->send(statusFor(a.seat));
  }
  if (!spectator) attached_.push_back({*seat, player});
}

void Game::leave(const Player* player) {
  for (auto it = replays_.begin(); it != replays_.end(); ++it) {
    if ((*it)->viewer() == player) return (*it)->stop(1000, "");
  }
  for (auto it = attached_.begin(); it != attached_.end(); ++it) {
    if (it->player.get() == player) {
      const SeatId seat = it->seat;
      attached_.erase(it);
      if (seat == kSpectator) {
        log("a spectator left");
        watchersChanged();
      } else {
        table_.disconnect(seat);
        log("seat " + std::to_string(seat) + " left");
        broadcastStatus();
      }
      idle();
      return;
    }
  }
}

// A key counts when it comes from the seat that holds the keyboard, once
// the program is live, and within the seat's keys a second.
bool Game::keyCounts(const Player* player) {
  const Attached* a = attached(player);
  return a && program_ && live_ && table_.holdsKeyboard(a->seat) &&
         keyRates_.at(static_cast<size_t>(a->seat)).take(KeyRate::Clock::now());
}

void Game::key(const Player* player, uint16_t key) {
  if (keyCounts(player)) program_->send(net::SeatKey{table_.keyboard().slot, key});
}

void Game::breakKey(const Player* player, net::BreakKind which) {
  if (keyCounts(player)) program_->send(net::SeatBreak{table_.keyboard().slot, which});
}

void Game::resend(const std::shared_ptr<Player>& player) {
  if (const Attached* a = attached(player.get())) return player->sendWhole(wholeView(a->seat));
  for (const auto& replay : replays_) {
    if (replay->viewer() == player.get()) replay->resend();
  }
}

// ---------------------------------------------------------------- spectators and replays

void Game::closeSpectators() {
  for (const Attached& a : attached_) {
    if (a.seat == kSpectator) a.player->close(4004, kNoSuchGame, false);
  }
  std::erase_if(attached_, [](const Attached& a) { return a.seat == kSpectator; });
  watchersChanged();
  idle();
}

std::optional<std::string> Game::setSpectating(const std::string& token, bool on, const std::string& linkStart) {
  if (seatOf(token) != kCreator) return std::nullopt;
  record_.spectate = on;
  // A game made before there were spectators gets its spectators' token
  // now that the creator's is at hand.
  if (record_.spectatorHash.empty()) record_.spectatorHash = hashOf(spectatorToken(token, record_.id));
  save();
  log(on ? "spectators let in" : "spectators shut out");
  if (!on) {
    closeSpectators();
    for (const auto& replay : replays_) replay->stop(4004, kNoSuchGame);
  }
  return describe(token, linkStart);
}

void Game::watchReplay(const std::shared_ptr<Player>& player) {
  if (!watchable(record_, settings_) || stopping_) {
    log("a replay refused: the game is not one to watch");
    player->close(4004, kNoSuchGame, false);
    return;
  }
  if (static_cast<int>(replays_.size()) >= settings_.spectators) {
    log("a replay refused: " + std::string(kTooMany));
    player->close(1013, kTooMany, false);
    return;
  }
  ReplayPlan plan{settings_.program,
                  settings_.programArgs,
                  folder_.journal(),
                  settings_.data / "replays",
                  folder_.log(),
                  record_.id,
                  bytesOf(net::Status{table_.status(kReplayViewer, record_.id)}),
                  record_.end};
  std::weak_ptr<Game> weak = weak_from_this();
  auto done = [weak](const Replay* replay) {
    if (auto self = weak.lock()) {
      std::erase_if(self->replays_, [replay](const auto& r) { return r.get() == replay; });
      self->idle();
    }
  };
  std::string why;
  std::shared_ptr<Replay> replay = Replay::start(strand_, reaper_, std::move(plan), player, done, &why);
  if (!replay) {
    log("a replay could not be started: " + why);
    player->close(1011, "the replay could not be started", false);
    return;
  }
  idleTimer_.cancel();
  replays_.push_back(std::move(replay));
  log("a replay started");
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
  // The spectators' link: the creator's to give, the spectator's own.
  json::value spectate = nullptr;
  if (spectating() && *seat == kCreator) spectate = json::string(linkStart + spectatorToken(token, record_.id));
  if (spectating() && *seat == kSpectator) spectate = json::string(linkStart + token);
  answer.emplace("spectating", spectating());
  answer.emplace("spectate", std::move(spectate));
  answer.emplace("replay", watchable(record_, settings_)
                               ? json::value(json::string(linkStart + std::string(net::kReplay)))
                               : json::value(nullptr));
  if (record_.end) {
    answer.emplace("end", json::object{{"status", record_.end->status}, {"message", record_.end->message}});
  } else {
    answer.emplace("end", nullptr);
  }
  return json::serialize(answer);
}

}  // namespace qmx::server
