// Every game of a server, by its number: those made since it started and
// those it found in its data folder, which it brings back. Safe to call
// from any thread; each game itself runs on its own strand.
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

#include "server/game.h"
#include "server/process.h"

namespace qmx::server {

class Games {
 public:
  Games(boost::asio::io_context& io, GameSettings settings);
  // Once every record asked for is written.
  ~Games() { disk_.join(); }

  // Loads the games of the data folder and starts again those not over.
  void bringBack();
  // A new game, its program started; its creator's token in *token.
  std::shared_ptr<Game> create(std::string* token, std::string* why);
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
  // The threads that write the games' records (each synced to the disk),
  // away from the threads that serve the players.
  boost::asio::thread_pool disk_{2};
  GameSettings settings_;
  Reaper reaper_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Game>, std::less<>> games_;
  std::atomic<int> running_{0};
  std::atomic<int> players_{0};
  std::function<void()> quiet_;
};

}  // namespace qmx::server
