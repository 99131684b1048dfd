// What every bot of a load run shares: the server's address, the pace of
// play, the phase the run is in, and the tallies of each thread of bots
// (one io_context a thread; every bot of a game lives on one of them, so
// that a game's bots never need a lock).
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qmx::load {

using Clock = std::chrono::steady_clock;

enum class Phase { Warming, Measuring, Draining, Stopping };

struct Settings {
  boost::asio::ip::tcp::endpoint server;
  int paceMs = 500;    // a player's think time: uniform between half and one and a half of it
  int quietMs = 3000;  // a key without an answer this long changed nothing on the screen
  uint32_t seed = 1;
  bool replace = true;     // a game that ends makes way for a new one
  bool setupOnly = false;  // a game's creator types the setup alone, then leaves (to be parked)
};

// One thread's counts; added up when the run is over.
struct Tally {
  std::vector<float> latencyMs;  // key to its first answer, keys sent while measuring
  std::vector<float> joinMs;     // connection to the first frame of the screen, while measuring
  long keysSent = 0;             // while measuring
  long keysQuiet = 0;            // while measuring: no answer, nothing changed
  long framesIn = 0;             // while measuring, every bot's
  long bytesIn = 0;
  long wrongSeat = 0;  // frames or statuses a seat should not have been sent
  long gamesMade = 0;
  long gamesOver = 0;
  long seatsClosedByGame = 0;  // a game loaded with other players closed a seat
  std::map<std::string, long> failures;

  void fail(const std::string& what) { ++failures[what]; }
  void add(const Tally& other);
};

class LoadGame;

struct Lane {
  boost::asio::io_context io;
  Tally tally;
  std::vector<std::shared_ptr<LoadGame>> games;  // every game made here, for the ledger
};

struct Run {
  Settings settings;
  std::atomic<Phase> phase{Phase::Warming};
  std::atomic<int> inPlay{0};         // games whose program is live and not over
  std::atomic<int> starting{0};       // games asked for, not in play yet
  std::atomic<int> seated{0};         // games past their setup, a bot on every human seat
  std::atomic<long> outstanding{0};   // keys waiting for an answer
  std::atomic<int> connections{0};    // the bots' WebSockets open
  std::atomic<int> setupsDone{0};     // games whose setup is typed, their creator gone (setupOnly)
  std::atomic<int> screensJoined{0};  // joins measured that have their screen
  std::vector<std::unique_ptr<Lane>> lanes;

  bool measuring() const { return phase.load() == Phase::Measuring; }
  bool typing() const { return phase.load() <= Phase::Measuring; }
};

// Makes a new game on `lane` and plays it.
void startGame(Run& run, Lane& lane, uint32_t seed);

}  // namespace qmx::load
