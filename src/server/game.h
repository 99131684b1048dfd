// One game on the server: its program's process, the frames between that
// process and the seats' connections, and the game's record on disk.
//
// Every frame of the program goes to the seats whose view is the screen it
// belongs to (toAudience), and nowhere else: a seat is never sent a byte of
// another seat's private screen or of its tones. Spectators see the public
// screen; their keys, as those of any seat that does not hold the
// keyboard, go nowhere. Keys count only once the program is live (has said
// `waiting` since it started): after a crash, a server restart or a park
// the program first replays its journal, and no key goes in before it has
// caught up. A seat's keys beyond its keys a second are dropped.
//
// A game nobody has been connected to for a while (GameSettings::parkAfter)
// is parked: its program is ended, its journal holding everything, and it
// is brought back by the next connection. A game with no program and
// nobody connected is forgotten by the server (Games::forget) until it is
// asked for again; a game that is over is watched again in replays.
//
// Everything here runs on the game's strand: post to it.
#pragma once

#include <atomic>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/frames.h"
#include "net/link.h"
#include "server/limits.h"
#include "server/program.h"
#include "server/replay.h"
#include "server/send_queue.h"
#include "server/store.h"
#include "server/table.h"

namespace qmx::server {

class Games;
class Player;

// What every game of a server shares.
struct GameSettings {
  std::string program;                   // the game program
  std::filesystem::path data;            // the server's data folder
  std::vector<std::string> programArgs;  // the program's first arguments: the limits of its folder
  unsigned keysPerSecond = 0;            // of one seat; 0: no limit
  int spectators = 32;                   // at most this many watch a game, replays included
  std::chrono::seconds parkAfter{600};
  boost::asio::any_io_executor disk;  // where the games' records are written (Games)
  std::string idPrefix;               // the first digits of every game number made
};

class Game : public std::enable_shared_from_this<Game> {
 public:
  using Strand = Program::Strand;

  Game(boost::asio::io_context& io, Games& games, Reaper& reaper, const GameSettings& settings, Record record);

  // A new game's record and folder; its creator's token in *token.
  static std::optional<Record> make(const GameSettings& settings, bool spectate, std::string* token, std::string* why);

  const std::string& id() const { return record_.id; }
  Strand& strand() { return strand_; }

  // Starts a new game's program.
  void start();
  // Nobody is connected (the game was just loaded, or made): the wait
  // before it is parked, or forgotten, begins.
  void idle();

  // A connection's join frame: the seat its token opens, a spectator, the
  // replay of a game that is over, or 4004. A game without its program is
  // brought back.
  void join(const std::shared_ptr<Player>& player, const std::string& token);
  void leave(const Player* player);
  void key(const Player* player, uint16_t key);
  void breakKey(const Player* player, net::BreakKind which);
  // A connection that fell behind is sent its status and whole screen.
  void resend(const std::shared_ptr<Player>& player);

  // The game as GET /api/games/ID shows it to the token's seat (links
  // begin with `linkStart`, "http://HOST/game/ID#"), or nothing for a wrong
  // token.
  std::optional<std::string> describe(const std::string& token, const std::string& linkStart) const;
  // The creator lets spectators in or not; the game as describe() shows
  // it, or nothing for any token but the creator's.
  std::optional<std::string> setSpectating(const std::string& token, bool on, const std::string& linkStart);
  // Whether this game's replay may be watched: over, and open to spectators.
  static bool watchable(const Record& record, const GameSettings& settings);

  // The server is stopping: every seat is closed with 1012 and the
  // program's socket is closed, which ends it; `stopped` is called once
  // its process is gone.
  void shutdown(std::function<void()> stopped);

 private:
  friend class Games;

  struct Attached {
    SeatId seat;
    std::shared_ptr<Player> player;
  };

  // The program.
  void launch(bool replay);
  void processGone(int waitStatus);
  void idleOver();
  void park();

  // What the program says.
  void fromProgram(const net::Frame& frame);
  template <class F>
  void show(const F& frame);
  void changeWho(const std::function<void()>& change);
  void seatsNamed(const net::Seats& seats);
  void waiting();
  void ended(const net::End& end);
  void farewell(Player& player, SeatId seat);

  // The seats and the spectators.
  void toAudience(Audience audience, const Bytes& frame);
  std::vector<Bytes> wholeView(SeatId seat);
  Bytes statusFor(SeatId seat) const;
  void broadcastStatus();
  const Attached* attached(const Player* player) const;
  bool keyCounts(const Player* player);
  std::optional<SeatId> seatOf(const std::string& token) const;
  bool spectating() const;
  int watchers() const;
  void watchersChanged();
  void closeSpectators();
  void watchReplay(const std::shared_ptr<Player>& player);
  // The record is written on the disk's threads; `written` runs there after.
  void save(std::function<void()> written = {});
  void log(const std::string& line) const;

  Strand strand_;
  Games& games_;
  // The record's writes, one after the other, on the disk's threads.
  boost::asio::strand<boost::asio::any_io_executor> writes_;
  Reaper& reaper_;
  GameSettings settings_;
  GameFolder folder_;
  Record record_;
  Table table_;
  std::vector<Attached> attached_;
  std::vector<std::shared_ptr<Replay>> replays_;
  // The keys of each seat, by its SeatId.
  std::vector<KeyRate> keyRates_;

  std::shared_ptr<Program> program_;  // the program's run, while its process is there
  boost::asio::steady_timer idleTimer_;
  bool live_ = false;       // has said `waiting` since it started
  bool replaying_ = false;  // replaying its journal, not caught up yet
  bool retried_ = false;    // started again after an unexpected end, not live yet
  bool parking_ = false;    // its program is being ended to park it
  bool stopping_ = false;
  std::function<void()> stopped_;

  // How many hold the game from Games::find (Games keeps the count): a
  // game is forgotten only when nobody does.
  std::atomic<int> users_{0};
  // Its records being written: a game is forgotten only once they are on
  // disk, so that it is never read back older than it was.
  std::atomic<int> writing_{0};
};

}  // namespace qmx::server
