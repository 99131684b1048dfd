// One game on the server: its program's process, the frames between that
// process and the seats' connections, and the game's record on disk.
//
// Every frame of the program goes to the seats whose view is the screen it
// belongs to (toAudience), and nowhere else: a seat is never sent a byte of
// another seat's private screen or of its tones. Keys count only from the
// seat that holds the keyboard, and only once the program is live (has
// said `waiting` since it started): after a crash or a server restart the
// program first replays its journal, and no key goes in before it has
// caught up.
//
// Everything here runs on the game's strand: post to it.
#pragma once

#include <sys/types.h>

#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/strand.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/frames.h"
#include "server/process.h"
#include "server/send_queue.h"
#include "server/store.h"
#include "server/table.h"

namespace qmx::server {

class Player;

// What every game of a server shares.
struct GameSettings {
  std::string program;                // the game program
  std::filesystem::path data;         // the server's data folder
  boost::asio::any_io_executor disk;  // where the games' records are written (Games)
  std::string idPrefix;               // the first digits of every game number made
};

class Game : public std::enable_shared_from_this<Game> {
 public:
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

  Game(boost::asio::io_context& io, Reaper& reaper, const GameSettings& settings, Record record);

  // A new game's record and folder; its creator's token in *token.
  static std::optional<Record> make(const GameSettings& settings, std::string* token, std::string* why);

  const std::string& id() const { return record_.id; }
  Strand& strand() { return strand_; }

  // Starts the program: afresh for a new game, else bringing the game
  // back from its journal. A game that is over stays as it is.
  void start(bool fresh);

  // A connection's join frame: the seat its token opens, or 4004.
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

  // The server is stopping: every seat is closed with 1012 and the
  // program's socket is closed, which ends it; `stopped` is called once
  // its process is gone.
  void shutdown(std::function<void()> stopped);

 private:
  struct Attached {
    SeatId seat;
    std::shared_ptr<Player> player;
  };

  // The program.
  void launch(bool replay);
  void readProgram();
  void fromProgram(const net::Frame& frame);
  void toProgram(const net::Frame& frame);
  void writeProgram();
  void streamEnded();
  void reaped(unsigned generation, int waitStatus);
  void processGone();
  void brokenStream(const std::string& why);

  // What the program says.
  template <class F>
  void show(const F& frame);
  void changeWho(const std::function<void()>& change);
  void seatsNamed(const net::Seats& seats);
  void waiting();
  void ended(const net::End& end);
  void farewell(Player& player, SeatId seat);

  // The seats.
  void toAudience(Audience audience, const Bytes& frame);
  std::vector<Bytes> wholeView(SeatId seat);
  Bytes statusFor(SeatId seat) const;
  void broadcastStatus();
  const Attached* attached(const Player* player) const;
  std::optional<SeatId> seatOf(const std::string& token) const;
  void save();
  void log(const std::string& line) const;

  Strand strand_;
  // The record's writes, one after the other, on the disk's threads.
  boost::asio::strand<boost::asio::any_io_executor> writes_;
  Reaper& reaper_;
  GameSettings settings_;
  GameFolder folder_;
  Record record_;
  Table table_;
  std::vector<Attached> attached_;

  // The program's process. Each start has a generation, so that the end
  // of an earlier process is never taken for the current one's.
  unsigned generation_ = 0;
  pid_t pid_ = -1;
  bool reaped_ = true;
  bool streamOpen_ = false;
  int lastWaitStatus_ = 0;
  boost::asio::local::stream_protocol::socket socket_;
  net::StreamReader reader_;
  std::array<uint8_t, 65536> readBuffer_{};
  std::vector<uint8_t> outgoing_;
  std::vector<uint8_t> inFlight_;
  bool live_ = false;       // has said `waiting` since it started
  bool replaying_ = false;  // replaying its journal, not caught up yet
  bool retried_ = false;    // started again after an unexpected end, not live yet
  bool stopping_ = false;
  std::function<void()> stopped_;
};

}  // namespace qmx::server
