// Runs the whole program in this process on the headless machine, as main
// runs it, and hands back what a scenario test looks at: how it ended, the
// screen at every wait for a key, the tones, the streams, and the game state
// when the program is stopped at a key wait.
//
//   scenario::Outcome run = scenario::play({.keys = "{Enter}{Enter}..."});
//   EXPECT_EQ(run.status, 0);
//
// A short script stops the program at the first key wait it does not cover:
// the game state and the screen are then still there to be inspected. A test
// that wants to decide its keys as the game goes gives `onWait`, asked for
// more keys whenever the script runs out.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "game/program.h"
#include "game/state.h"
#include "pc/headless.h"
#include "pc/pc.h"

namespace qmx::scenario {

// What the Ctrl-C and Ctrl-Break slots hold before the program starts.
inline void ctrlCBeforeStart() {}
inline void ctrlBreakBeforeStart() {}

inline bool vectorsAsBeforeStart() {
  return pc::getCtrlCVector() == ctrlCBeforeStart && pc::getCtrlBreakVector() == ctrlBreakBeforeStart;
}

// The headless machine, remembering the screen at every key the program
// reads, and whether the program had shut down when it wrote to the
// standard error stream.
class ScenarioMachine : public pc::HeadlessBackend {
 public:
  struct Wait {
    // The page when the program asked for the key. The menus do not refresh
    // while keys are typed ahead, so with a script of several keys this is
    // what a player typing ahead would see: a closed box may still show.
    std::string screen;
    size_t tonesBefore;  // tones sounded until then
  };

  using HeadlessBackend::HeadlessBackend;

  uint16_t readKey() override {
    if (scriptLeft() == 0 && onWait) {
      const std::string more = onWait(*this);
      if (!more.empty()) pushKeys(more);
    }
    waits.push_back({screenText(), tones().size()});
    return HeadlessBackend::readKey();
  }

  // The library shut down leaves the cursor at the start of the bottom line.
  void writeStderr(const std::string& text) override {
    int row = 0;
    int column = 0;
    cursorPos(&row, &column);
    shutDownAtStderr = row == 24 && column == 0 && vectorsAsBeforeStart();
    HeadlessBackend::writeStderr(text);
  }

  // What the machine told the player of its own, after how many key reads.
  struct Notice {
    size_t afterWaits;
    std::string line;
  };
  void notice(const std::string& line) override {
    notices.push_back({waits.size(), line});
    HeadlessBackend::notice(line);
  }

  std::function<std::string(ScenarioMachine&)> onWait;
  // One entry for every key read, the last one also when the script had none.
  std::vector<Wait> waits;
  std::vector<Notice> notices;
  // The shutdown had run when the standard error stream was written.
  bool shutDownAtStderr = false;
};

struct Scenario {
  std::string keys;
  std::vector<std::string> args = {};  // after the program's name
  long clock = 1;                      // seconds; the random seed is taken from it
  bool monochrome = false;             // a monochrome adapter instead of a colour one
  std::map<std::string, std::string> environment = {{"COMSPEC", "/bin/sh"}};
  bool endsWithoutWarning = false;  // a host that may close at any moment
  bool commandInterpreter = true;   // false: a host without one, as the window and the browser
  // Runs on the installed machine just before the program starts.
  std::function<void(ScenarioMachine&)> before = {};
  // Asked for more keys whenever the script runs out; "" lets it stop.
  std::function<std::string(ScenarioMachine&)> onWait = {};
};

struct Outcome {
  ScenarioMachine* machine = nullptr;  // owned by pc/, valid until the next run
  int status = -1;                     // exit status; -1 when stopped at a key wait
  std::string stopMessage;             // what the machine said when it stopped

  bool stoppedAtKeyWait() const { return status == -1; }
  // Stopped where a human chooses his next command from the menu bar.
  bool atMenu() const { return stoppedAtKeyWait() && line(23).find("Turn  Inspect  Recon") != std::string::npos; }
  std::vector<std::string> lines() const { return machine->screenLines(); }
  std::string line(int row) const { return machine->screenLines()[row]; }
  const std::vector<ScenarioMachine::Wait>& waits() const { return machine->waits; }
  // The first key wait at or after `from` whose screen shows `text`; -1 if none.
  int findWait(const std::string& text, int from = 0) const {
    for (int i = from; i < static_cast<int>(waits().size()); ++i) {
      if (waits()[i].screen.find(text) != std::string::npos) return i;
    }
    return -1;
  }
  int countWaits(const std::string& text) const {
    int n = 0;
    for (const auto& wait : waits()) n += wait.screen.find(text) != std::string::npos;
    return n;
  }
  int countTones(int hz, int ms) const {
    int n = 0;
    for (const pc::Tone& tone : machine->tones()) n += tone.hz == hz && tone.ms == ms;
    return n;
  }
  bool screenBlank() const {
    for (const std::string& text : lines()) {
      if (text.find_first_not_of(' ') != std::string::npos) return false;
    }
    return true;
  }
  // The Ctrl-C and Ctrl-Break slots hold what they held before the start.
  bool vectorsRestored() const { return vectorsAsBeforeStart(); }
};

// Starts the program from a clean state with the scenario's command line
// and keys, and runs it until it ends or waits for a key the script lacks.
inline Outcome play(const Scenario& scenario) {
  resetProgramState();
  pc::HeadlessOptions options;
  options.clockSeconds = scenario.clock;
  options.monochrome = scenario.monochrome;
  options.environment = scenario.environment;
  options.endsWithoutWarning = scenario.endsWithoutWarning;
  options.commandInterpreter = scenario.commandInterpreter;
  Outcome run;
  run.machine = static_cast<ScenarioMachine*>(pc::installBackend(std::make_unique<ScenarioMachine>(options)));
  run.machine->onWait = scenario.onWait;
  run.machine->pushKeys(scenario.keys);
  pc::setCtrlCVector(ctrlCBeforeStart);
  pc::setCtrlBreakVector(ctrlBreakBeforeStart);
  if (scenario.before) scenario.before(*run.machine);

  std::vector<std::string> arguments = {"QUELMORD.EXE"};
  arguments.insert(arguments.end(), scenario.args.begin(), scenario.args.end());
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  try {
    gameMain(static_cast<int>(arguments.size()), argv.data());
  } catch (const pc::ProgramExit& exit) {
    run.status = exit.status;
  } catch (const pc::KeyScriptExhausted& stop) {
    run.stopMessage = stop.what();
  }
  return run;
}

inline std::string repeat(const std::string& keys, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += keys;
  return all;
}

// The title box, the six setup questions and the name question answered
// with Enter, and the key that hands the keyboard to Player 1: the first
// menu of a default game (fog of war off, 8 systems, 4 black holes, speed
// 2, Player 1 at the keyboard against the computer Player 2).
inline const std::string kToFirstMenu = repeat("{Enter}", 9);

// Keys that move the map marker from one cell to another.
inline std::string markerMoves(int fromRow, int fromCol, int toRow, int toCol) {
  std::string keys;
  for (int row = fromRow; row < toRow; ++row) keys += "{Down}";
  for (int row = fromRow; row > toRow; --row) keys += "{Up}";
  for (int col = fromCol; col < toCol; ++col) keys += "{Right}";
  for (int col = fromCol; col > toCol; --col) keys += "{Left}";
  return keys;
}

// Marker keys from Player 1's base to the first neutral system, in the game
// that these keys and this clock set up (found by a run to its first menu).
inline std::string markerToFirstNeutral(const std::string& toFirstMenu = kToFirstMenu, long clock = 1) {
  play({.keys = toFirstMenu, .clock = clock});
  const StarSystem& home = *systems[players[1]->baseSystem];
  int target = 0;
  while (systems[target]->owner != 0) ++target;
  return markerMoves(home.x, home.y, systems[target]->x, systems[target]->y);
}

// A fresh directory that is the current one while the object lives; files
// saved by the program land there.
class TempDir {
 public:
  explicit TempDir(const std::filesystem::path& base = std::filesystem::temp_directory_path())
      : previous_(std::filesystem::current_path()) {
    std::string pattern = (base / "qmx-scenario-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qmx::scenario
