// Every game of a server, by its number. A game is in memory only while it
// is asked for: made, joined, described, or running its program; the
// others are only their folders (games/ID/), and find() loads one when it
// is asked for. So a server with many games waiting costs nothing but
// their files, and starts without starting any of them: a game comes back
// when someone joins it. Safe to call from any thread; each game itself
// runs on its own strand.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "server/game.h"
#include "server/process.h"

namespace qmx::server {

class Games {
 public:
  // At most `maxGames` games not over at a time, parked ones too (0: no
  // limit).
  Games(boost::asio::io_context& io, GameSettings settings, unsigned maxGames);
  // Once every record asked for is written.
  ~Games() { disk_.join(); }

  // Counts the games of the data folder that are not over, for that bound;
  // once, before the server takes connections. Reads their records only.
  void countInPlay();

  const GameSettings& settings() const { return settings_; }

  // A new game, its program started; its creator's token in *token. Else
  // nothing, with why, and `Full` in *refusal when the server has as many
  // games as it may.
  enum class Refusal { None, Full };
  std::shared_ptr<Game> create(bool spectate, std::string* token, std::string* why, Refusal* refusal);
  // The game, loaded from its folder if it is not in memory; nothing if
  // there is no such game. The game stays in memory while the pointer
  // (or a copy of it) is held.
  std::shared_ptr<Game> find(std::string_view id);
  // The game, which has no program and nobody connected, leaves memory,
  // unless someone holds it: false then.
  bool forget(Game& game);

  // A game has ended: it counts no longer against the bound. Once its
  // record is written, finishedWritten() lists it among those to watch.
  void finished();
  void finishedWritten(const std::string& id);
  // The records of the games that ended lately and may be watched again,
  // the latest first, `count` at most.
  std::vector<Record> toWatch(size_t count) const;

  // Stops every game (see Game::shutdown); `stopped` once all have.
  void shutdown(std::function<void()> stopped);
  // The programs still running are killed (the server can wait no longer).
  void killAll() { reaper_.killAll(); }
  void stopReaping() { reaper_.stop(); }

  // The connections alive, so that a stopping server can wait for their
  // close handshakes; `quiet` is posted when the last one goes.
  void playerBorn() { ++players_; }
  void playerGone();
  int players() const { return players_; }
  void onQuiet(std::function<void()> quiet);

 private:
  std::shared_ptr<Game> held(const std::shared_ptr<Game>& game);

  boost::asio::io_context& io_;
  // The threads that write the games' records (each synced to the disk),
  // away from the threads that serve the players.
  boost::asio::thread_pool disk_{2};
  GameSettings settings_;
  unsigned maxGames_;
  unsigned inPlay_ = 0;  // games not over, under mutex_
  Reaper reaper_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Game>, std::less<>> games_;
  std::atomic<int> running_{0};
  std::atomic<int> players_{0};
  std::function<void()> quiet_;
};

}  // namespace qmx::server
