// Every game of a server, by its number: those made since it started and
// those it found in its data folder, which it brings back. Safe to call
// from any thread; each game itself runs on its own strand.
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "server/game.h"
#include "server/process.h"

namespace qmx::server {

class Games {
 public:
  // At most `maxGames` games not over at a time (0: no limit).
  Games(boost::asio::io_context& io, GameSettings settings, unsigned maxGames);

  // Loads the games of the data folder and starts again those not over.
  void bringBack();
  // A new game, its program started; its creator's token in *token. Else
  // nothing, with why, and `Full` in *refusal when the server runs as many
  // games as it may.
  enum class Refusal { None, Full };
  std::shared_ptr<Game> create(std::string* token, std::string* why, Refusal* refusal);
  std::shared_ptr<Game> find(std::string_view id) const;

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
  std::shared_ptr<Game> add(Record record);

  boost::asio::io_context& io_;
  GameSettings settings_;
  unsigned maxGames_;
  Reaper reaper_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Game>, std::less<>> games_;
  std::atomic<int> running_{0};
  std::atomic<int> players_{0};
  std::function<void()> quiet_;
};

}  // namespace qmx::server
