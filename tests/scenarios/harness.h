// Runs the whole program in this process on the headless machine, as main
// runs it, and hands back what a scenario test looks at: how it ended, the
// screen at every wait for a key, the tones, the streams, and the game state
// when the program is stopped at a key wait.
//
//   scenario::Run run = scenario::play({.keys = "{Enter}{Enter}..."});
//   EXPECT_EQ(run.status, 0);
//
// A short script stops the program at the first key wait it does not cover:
// the game state and the screen are then still there to be inspected. A test
// that wants to decide its keys as the game goes gives `onWait`, asked for
// more keys whenever the script runs out.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/program.h"
#include "game/state.h"
#include "pc/headless.h"
#include "pc/pc.h"

namespace qmx::scenario {

// The headless machine, remembering the screen at every key the program
// reads and at every write to the standard error stream.
class ScenarioMachine : public pc::HeadlessBackend {
 public:
  struct Wait {
    std::string screen;  // the page when the program asked for the key
    size_t tonesBefore;  // tones sounded until then
  };

  using HeadlessBackend::HeadlessBackend;

  uint16_t readKey() override {
    if (scriptLeft() == 0 && onWait) {
      const std::string more = onWait();
      if (!more.empty()) pushKeys(more);
    }
    waits.push_back({screenText(), tones().size()});
    return HeadlessBackend::readKey();
  }

  void writeStderr(const std::string& text) override {
    screenAtStderr = screenText();
    HeadlessBackend::writeStderr(text);
  }

  std::function<std::string()> onWait;
  // One entry for every key read, the last one also when the script had none.
  std::vector<Wait> waits;
  std::string screenAtStderr;
};

struct Scenario {
  std::string keys;
  std::vector<std::string> args = {};  // after the program's name
  long clock = 1;                 // seconds; the random seed is taken from it
  std::map<std::string, std::string> environment = {{"COMSPEC", "/bin/sh"}};
  // Runs on the installed machine just before the program starts.
  std::function<void(ScenarioMachine&)> before = {};
  std::function<std::string()> onWait = {};
};

inline void ctrlCBeforeStart() {}
inline void ctrlBreakBeforeStart() {}

struct Run {
  ScenarioMachine* machine = nullptr;  // owned by pc/, valid until the next run
  int status = -1;                     // exit status; -1 when stopped at a key wait
  std::string stopMessage;             // what the machine said when it stopped

  bool stoppedAtKeyWait() const { return status == -1; }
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
  bool vectorsRestored() const {
    return pc::getCtrlCVector() == ctrlCBeforeStart && pc::getCtrlBreakVector() == ctrlBreakBeforeStart;
  }
};

// Starts the program from a clean state with the scenario's command line
// and keys, and runs it until it ends or waits for a key the script lacks.
inline Run play(const Scenario& scenario) {
  resetProgramState();
  pc::HeadlessOptions options;
  options.clockSeconds = scenario.clock;
  options.environment = scenario.environment;
  Run run;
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

// Keys that move the map marker from one cell to another.
inline std::string markerMoves(int fromRow, int fromCol, int toRow, int toCol) {
  std::string keys;
  for (int row = fromRow; row < toRow; ++row) keys += "{Down}";
  for (int row = fromRow; row > toRow; --row) keys += "{Up}";
  for (int col = fromCol; col < toCol; ++col) keys += "{Right}";
  for (int col = fromCol; col > toCol; --col) keys += "{Left}";
  return keys;
}

// A fresh directory that is the current one while the object lives; files
// saved by the program land there.
class TempDir {
 public:
  TempDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qmx-scenario-XXXXXX").string();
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
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qmx::scenario
