// Random play: the whole program on the headless machine, its setup dialog
// answered with chosen settings, then fed random keys drawn from the keys the
// game means something by. After every key read the game must keep its
// invariants, and a program that goes on without reading a key for too long
// is taken for a hang. Everything is counted, nothing is timed, and a run is
// the same for the same seed. Used by qmx-randomplay and the random-play
// tests.
//
// A run works in a directory of its own (its saved games, the game loaded
// from the command line), made afresh and removed afterwards, so that a seed
// alone repeats a run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "game/invariants.h"
#include "game/program.h"
#include "game/savefile_format.h"
#include "game/state.h"
#include "pc/headless.h"
#include "pc/journal/session.h"
#include "screens/menus.h"
#include "selfplay.h"

namespace qmx::randomplay {

// The answers given to the setup dialog.
struct Setup {
  bool fog = false;
  int systems = 8;
  int holes = 4;
  int speed = 2;
  int humans = 1;
  int computers = 1;
};

struct Limits {
  long keys = 2000;           // keys fed to one run, then it is stopped
  long quietTurns = 300;      // game turns without a key read before Ctrl-C is pressed
  long quietTicks = 2000000;  // screen updates, tones and delays without a key read: a hang
};

enum class Outcome {
  exited,     // the program ended with status 0 (quit, Alt-X, Ctrl-C, a computer won)
  keysSpent,  // still playing when its keys were used up
  fatal,      // the program ended with status 1
  broken,     // a game invariant failed
  hang,       // the program went on without reading a key
  crashed,    // an exception the program never throws
};

inline const char* outcomeName(Outcome outcome) {
  static constexpr const char* kNames[] = {"exited",           "keys spent", "fatal error",
                                           "invariant broken", "hang",       "exception"};
  return kNames[static_cast<int>(outcome)];
}

inline bool isFinding(Outcome outcome) { return outcome != Outcome::exited && outcome != Outcome::keysSpent; }

// What a run is given: its seed (of the keys, and of the clock the program
// seeds its random generator from), the setup dialog's answers, whether it
// starts instead by loading a saved game named on the command line, and the
// journal it is recorded into, if any (a run stopped by the driver leaves it
// without its end mark).
struct Plan {
  uint32_t seed = 0;
  Setup setup;
  bool loadAtStart = false;
  std::string journal;
};

struct Run {
  Plan plan;
  Outcome outcome = Outcome::exited;
  std::string detail;             // what failed, and the screen it failed on
  long keys = 0;                  // keys read
  long gameTurns = 0;             // game turns begun
  long breaks = 0;                // Ctrl-C presses
  std::deque<uint16_t> lastKeys;  // the keys read last, oldest first
};

// The keys of the game and how often each is drawn. A group of keys is fed
// one after the other: Alt-X is always answered NO. The server's load bench
// (bench/server_load) has its bots type the same keys.
class KeyDraw {
 public:
  explicit KeyDraw(uint32_t seed) : random_(seed) {
    add(24, {"T", "I", "R", "D", "A", "B", "S", "t", "i", "r", "d", "a", "b", "s"});
    add(8, {"P", "G", "F", "C", "L", "O", "p", "g", "f", "c", "l", "o"});
    add(14, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    add(16, {"{Enter}"});
    add(7, {"{Esc}"});
    add(12, {"{Up}", "{Down}", "{Left}", "{Right}"});
    add(4, {"{PgUp}", "{PgDn}", "{Home}", "{End}"});
    add(3, {"{Backspace}"});
    add(4, {"Y", "N", "y", "n"});
    add(1, {"{Alt-X}n{Enter}", "{Alt-X}n{Alt-X}{Enter}", "{F1}", "Q", "q"});
  }

  // The keys of a headless key script.
  static std::vector<uint16_t> keysOf(const char* script) {
    pc::HeadlessBackend scratch;
    scratch.pushKeys(script);
    std::vector<uint16_t> keys;
    while (scratch.scriptLeft() > 0) keys.push_back(scratch.readKey());
    return keys;
  }

  // The next key. Nine times in ten the quit question, when it is on the
  // screen, is answered NO, so that games last.
  uint16_t next(bool quitAsked) {
    if (queued_.empty() && quitAsked && below(10) != 0) queued_.insert(queued_.end(), no_.begin(), no_.end());
    if (queued_.empty()) draw();
    const uint16_t key = queued_.front();
    queued_.pop_front();
    return key;
  }

 private:
  struct Group {
    int weight;
    std::vector<std::vector<uint16_t>> choices;
  };

  void add(int weight, std::initializer_list<const char*> names) {
    Group group{weight, {}};
    for (const char* name : names) group.choices.push_back(keysOf(name));
    total_ += weight;
    groups_.push_back(group);
  }

  int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  void draw() {
    // Besides the table: any printable character (never a path separator,
    // so that a typed file name stays in the run's directory), and now and
    // then a key the game has no code for.
    const int roll = below(total_ + 8);
    if (roll >= total_ + 1) {
      static constexpr char kPrintable[] =
          " !\"#$%&'()*+,-.0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{|}~";
      const char c = kPrintable[below(sizeof kPrintable - 1)];
      queued_.push_back(static_cast<uint16_t>(0x3900 | static_cast<uint8_t>(c)));
      return;
    }
    if (roll == total_) {
      // (scan, character) pairs with no character code that the game has no
      // use for: the keyboard gives them all the same.
      static constexpr uint16_t kNoCode[] = {0x0000, 0x4C00, 0x8500, 0x8600, 0xFF00, 0x0100, 0x0E00, 0x3A00};
      queued_.push_back(kNoCode[below(std::size(kNoCode))]);
      return;
    }
    int left = roll;
    for (const Group& group : groups_) {
      if (left < group.weight) {
        const auto& keys = group.choices[below(static_cast<int>(group.choices.size()))];
        queued_.insert(queued_.end(), keys.begin(), keys.end());
        return;
      }
      left -= group.weight;
    }
  }

  std::mt19937 random_;
  const std::vector<uint16_t> no_ = keysOf("n{Enter}");
  std::vector<Group> groups_;
  int total_ = 0;
  std::deque<uint16_t> queued_;
};

// The quit question stands on the bottom line of `page`: the headless
// machine, or any copy of the screen that has charAt(row, column).
template <class Page>
bool quitAsked(const Page& page) {
  static constexpr char kQuestion[] = "Are you sure? ";
  for (int col = 0; col + sizeof kQuestion - 1 <= pc::kVideoCols; ++col) {
    int i = 0;
    while (kQuestion[i] != '\0' && page.charAt(23, col + i) == static_cast<uint8_t>(kQuestion[i])) ++i;
    if (kQuestion[i] == '\0') return true;
  }
  return false;
}

inline std::string keyScript(int value) { return std::to_string(value) + "{Enter}"; }

// The setup dialog's answers, as typed.
inline std::string setupKeys(const Setup& setup) {
  std::string keys = setup.fog ? "y{Enter}" : "n{Enter}";
  keys += keyScript(setup.systems) + keyScript(setup.holes) + keyScript(setup.speed) + keyScript(setup.humans) +
          keyScript(setup.computers);
  // Too few players make one human against one computer player.
  const int humans = setup.humans + setup.computers <= 1 ? 1 : setup.humans;
  for (int i = 1; i <= humans; ++i) keys += "Name" + std::to_string(i) + "{Enter}";
  return keys;
}

namespace detail {

struct Stop {
  Outcome outcome;
  std::string detail;
};

inline bool gameIsUp() { return menuBar != -1 && systems[0] != nullptr && playerCount >= 2; }

// The rules of the game between two player turns, applied to the running
// game while it waits for a key. That wait may fall inside a fleet's arrival
// (its combat or loss box waits for a key): the fleet has counted down past 0
// and leaves the list when the box is closed, so it stays out of the view. The
// list itself is checked whole.
inline bool gameHolds(std::string* why) {
  GameView game{};
  game.header = {shipSpeed, playerCount, humanCount, systemCount, blackHoleCount, gameTurn, currentPlayer, fogOfWar};
  std::copy(std::begin(players), std::end(players), game.players);
  std::copy(std::begin(systems), std::end(systems), game.systems);
  const Fleet* previous = nullptr;
  long length = 0;
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) {
    if (fleet->prev != previous || ++length > 100000) {
      *why = "the fleet list is broken at fleet " + std::to_string(length);
      return false;
    }
    if (fleet->turnsLeft != -1) game.fleets.push_back(fleet);
    previous = fleet;
  }
  if (fleetTail != previous) {
    *why = "fleetTail is not the last fleet";
    return false;
  }
  return checkGame(game, why);
}

inline void checkGame() {
  std::string why;
  if (gameIsUp() && !gameHolds(&why)) throw Stop{Outcome::broken, why};
}

// The headless machine with a watchdog: it counts the work the program does
// between two key reads, presses Ctrl-C when the game plays on by itself for
// too long (a game of computer players only), and calls it a hang when even
// that does not bring a key read or the end.
class Machine : public pc::HeadlessBackend {
 public:
  Machine(const pc::HeadlessOptions& options, const Limits& limits, Run& run)
      : pc::HeadlessBackend(options), limits_(limits), run_(run) {}

  void keyRead() {
    quietTicks_ = 0;
    turnAtKey_ = gameTurn;
    breakTurn_ = -1;
  }

  void videoChanged(int first, int count) override {
    tick();
    pc::HeadlessBackend::videoChanged(first, count);
  }
  void tone(int hz, int ms) override {
    tick();
    pc::HeadlessBackend::tone(hz, ms);
  }
  void delay(int ms) override {
    tick();
    pc::HeadlessBackend::delay(ms);
  }

 private:
  void tick() {
    if (gameTurn != lastTurn_) {
      lastTurn_ = gameTurn;
      ++run_.gameTurns;
      checkGame();
    }
    if (++quietTicks_ > limits_.quietTicks) {
      throw Stop{Outcome::hang, "no key read for " + std::to_string(quietTicks_) + " screen updates"};
    }
    if (breakTurn_ >= 0 && gameTurn > breakTurn_ + 1) {
      throw Stop{Outcome::hang, "Ctrl-C did not end the game within a game turn"};
    }
    if (breakTurn_ < 0 && gameTurn - turnAtKey_ > limits_.quietTurns) {
      breakTurn_ = gameTurn;
      ++run_.breaks;
      pc::raiseCtrlC();
    }
  }

  const Limits& limits_;
  Run& run_;
  long quietTicks_ = 0;
  int turnAtKey_ = 0;
  int breakTurn_ = -1;
  int lastTurn_ = 0;
};

// A saved game to load from the command line: a few turns of computer play,
// the first player then handed to the keyboard.
inline void writeStartingGame(uint32_t seed, const char* name) {
  pc::HeadlessBackend* machine = pc::installHeadless();
  selfplay::Settings settings;
  settings.seed = seed;
  settings.fog = seed & 1;
  settings.systems = 4 + static_cast<int>(seed % 29);
  settings.holes = static_cast<int>(seed % 9);
  settings.computers = 2 + static_cast<int>(seed % 5);
  selfplay::startGame(*machine, settings);
  for (int turn = 0; turn < 5; ++turn) selfplay::playGameTurn(*machine);
  players[1]->isHuman = 1;
  humanCount = 1;
  const std::vector<uint8_t> bytes = encodeGame();
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  resetProgramState();
}

}  // namespace detail

// The plan of run `seed`: every size of galaxy, fog on and off, humans and
// computers mixed (computers alone now and then), and one run in eight starts
// by loading a saved game named on the command line.
inline Plan planFor(uint32_t seed) {
  std::mt19937 random(seed ^ 0x5eedu);
  Plan plan;
  plan.seed = seed;
  plan.setup.fog = random() % 2;
  plan.setup.systems = 2 + static_cast<int>(random() % 31);
  plan.setup.holes = static_cast<int>(random() % 9);
  plan.setup.speed = 1 + static_cast<int>(random() % 4);
  plan.setup.humans = static_cast<int>(random() % 4);
  plan.setup.computers = static_cast<int>(random() % (7 - plan.setup.humans));
  plan.loadAtStart = seed % 8 == 7;
  return plan;
}

// One run in the current directory.
inline Run playHere(const Plan& plan, const Limits& limits) {
  Run run;
  run.plan = plan;
  const uint32_t seed = plan.seed;
  std::vector<std::string> args = {"QUELMORD"};
  if (plan.loadAtStart) {
    detail::writeStartingGame(seed, "START.QMX");
    args.emplace_back("START.QMX");
  }

  resetProgramState();
  pc::HeadlessOptions options;
  options.clockSeconds = static_cast<long>(seed & 0xFFFF);
  auto owned = std::make_unique<detail::Machine>(options, limits, run);
  detail::Machine* machine = owned.get();
  pc::installBackend(std::move(owned));
  if (!plan.journal.empty()) {
    pc::journal::Plan record;
    record.record = plan.journal;
    auto journal = pc::journal::prepare(record);
    if (const std::string* problem = std::get_if<std::string>(&journal)) throw std::runtime_error(*problem);
    args = pc::journal::start(std::move(std::get<pc::journal::Prepared>(journal)), args);
  }
  machine->pushKeys("{Enter}");  // the title box
  if (!plan.loadAtStart) machine->pushKeys(setupKeys(plan.setup));

  KeyDraw draw(seed);
  machine->setKeySource([&]() -> uint16_t {
    detail::checkGame();
    if (run.keys >= limits.keys) throw detail::Stop{Outcome::keysSpent, ""};
    const uint16_t key = draw.next(quitAsked(*machine));
    ++run.keys;
    run.lastKeys.push_back(key);
    if (run.lastKeys.size() > 40) run.lastKeys.pop_front();
    machine->keyRead();
    return key;
  });

  try {
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    gameMain(static_cast<int>(args.size()), argv.data());
  } catch (const pc::ProgramExit& exit) {
    run.outcome = exit.status == 0 ? Outcome::exited : Outcome::fatal;
    run.detail = machine->stderrText();
  } catch (const detail::Stop& stop) {
    run.outcome = stop.outcome;
    run.detail = stop.detail;
  } catch (const std::exception& error) {
    run.outcome = Outcome::crashed;
    run.detail = error.what();
  }
  if (isFinding(run.outcome)) run.detail += "\n" + machine->screenText();
  // The program's records go before the machine it drew on.
  resetProgramState();
  pc::installHeadless();
  return run;
}

// One run in a directory of its own under `base`.
inline Run playOnce(const std::filesystem::path& base, const Plan& plan, const Limits& limits) {
  namespace fs = std::filesystem;
  const fs::path home = fs::current_path();
  const fs::path dir = base / ("run-" + std::to_string(plan.seed));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  Run run = playHere(plan, limits);
  fs::current_path(home);
  fs::remove_all(dir);
  return run;
}

// The last keys of a run as hexadecimal key words, for a report.
inline std::string keyTrail(const Run& run) {
  std::string trail;
  for (uint16_t key : run.lastKeys) {
    char word[8];
    std::snprintf(word, sizeof word, "%04X ", key);
    trail += word;
  }
  return trail;
}

}  // namespace qmx::randomplay
