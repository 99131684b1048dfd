// The program ended from outside (a hang-up) while a game is on: the game
// is written to HANGUP.QMX as the Save command writes it, never half-way
// through a change, never with a box or a key wait, and nothing is written
// when there is no game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/savefile_format.h"
#include "game/state.h"
#include "scenarios/harness.h"

namespace qmx {
namespace {

using scenario::Outcome;
using scenario::play;
using scenario::readFile;
using scenario::ScenarioMachine;
using scenario::TempDir;
using Bytes = std::vector<uint8_t>;

constexpr char kSave[] = "ss{Enter}{Enter}";  // Save Game, the offered name, YES
constexpr char kSaved[] = "quelmordanix: the game was saved as HANGUP.QMX\n";

// An attack of 10 ships from home to the first neutral system.
std::string attackKeys() { return "a{Enter}10{Enter}" + scenario::markerToFirstNeutral() + "{Enter}"; }

bool decodes(const Bytes& bytes) {
  SavedGame game;
  std::string why;
  const bool ok = decodeGame(bytes.data(), bytes.size(), &game, &why) == DecodeResult::ok;
  EXPECT_TRUE(ok) << why;
  return ok;
}

// The hang-up comes at the first key wait that the script does not cover,
// and not at a look at the keyboard before it.
std::string hangUpNow(ScenarioMachine&) { return "{Hangup}"; }

bool onScreen(const ScenarioMachine& machine, const std::string& text) {
  return machine.screenText().find(text) != std::string::npos;
}

std::vector<std::string> filesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// At a human's key waits the game as it stands is whole: the file is what
// Save writes, byte for byte, and the program ends as a hang-up ends it.
TEST(Hangup, AtTheMenuTheGameIsSavedAsTheSaveCommandSavesIt) {
  TempDir dir;
  const Outcome run = play({.keys = scenario::kToFirstMenu + attackKeys() + kSave, .onWait = hangUpNow});
  EXPECT_EQ(run.status, pc::kHangupStatus) << run.stopMessage;
  EXPECT_EQ(run.machine->stderrText(), kSaved);
  const Bytes saved = readFile("QUELMORD.QMX");
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(readFile("HANGUP.QMX"), saved);
  EXPECT_EQ(filesHere(), (std::vector<std::string>{"HANGUP.QMX", "QUELMORD.QMX"}));
}

// The hand-over message of a later turn: the bookkeeping is done, the
// player has not yet pressed a key, and that is the game saved.
TEST(Hangup, AtTheHandOverTheGameAfterItsBookkeepingIsSaved) {
  TempDir dir;
  const Outcome run = play({.keys = scenario::kToFirstMenu + attackKeys() + "t", .onWait = hangUpNow});
  EXPECT_EQ(run.status, pc::kHangupStatus) << run.stopMessage;
  EXPECT_TRUE(onScreen(*run.machine, "Player 1, press a key to go ahead")) << run.machine->screenText();
  EXPECT_EQ(gameTurn, 2);
  const Bytes file = readFile("HANGUP.QMX");
  EXPECT_EQ(file, encodeGame());
  EXPECT_TRUE(decodes(file));
}

// A combat report in the middle of the turn engine: the game is half-way
// through the turn, so the file is the game as the player left it when he
// ended his turn, the same bytes as a Save just before.
TEST(Hangup, InTheMiddleOfTheTurnEngineTheLastWholeGameIsSaved) {
  TempDir dir;
  bool reported = false;
  const auto answer = [&](ScenarioMachine& machine) -> std::string {
    if (onScreen(machine, "Combat─on") && currentPlayer == 1) {
      reported = true;
      return "{Hangup}";
    }
    for (const char* event : {"press a key to go ahead", "Combat─on", "revolts against", "black hole"}) {
      if (onScreen(machine, event)) return "{Enter}";
    }
    return gameTurn < 20 ? std::string(kSave) + "t" : "";
  };
  const Outcome run = play({.keys = scenario::kToFirstMenu + attackKeys() + kSave + "t", .onWait = answer});
  ASSERT_TRUE(reported) << run.stopMessage;
  EXPECT_EQ(run.status, pc::kHangupStatus);
  EXPECT_EQ(run.machine->stderrText(), kSaved);
  const Bytes file = readFile("HANGUP.QMX");
  EXPECT_EQ(file, readFile("QUELMORD.QMX"));
  EXPECT_NE(file, encodeGame()) << "the fleet has arrived since";
  EXPECT_TRUE(decodes(file));
}

TEST(Hangup, BeforeAGameExistsNothingIsSavedAndNothingSaid) {
  const struct {
    const char* where;
    std::string keys;
  } cases[] = {
      {"the title", ""},
      {"the fog-of-war question", "{Enter}"},
      {"the name question", scenario::repeat("{Enter}", 7)},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome run = play({.keys = c.keys, .onWait = hangUpNow});
    EXPECT_EQ(run.status, pc::kHangupStatus) << c.where << run.stopMessage;
    EXPECT_EQ(run.machine->stderrText(), "") << c.where;
    EXPECT_TRUE(filesHere().empty()) << c.where;
  }
}

// A save that fails says why on the standard error stream; no box is shown,
// nothing sounds, and no temporary file is left.
TEST(Hangup, ASaveThatFailsSaysWhyWithoutABox) {
  const struct {
    const char* what;
    std::function<void(ScenarioMachine&)> before;
    std::string line;
  } cases[] = {
      {"a write-protected disk",
       [](ScenarioMachine& machine) { machine.injectFault(pc::Backend::FileOp::Create, pc::kDosWriteProtected); },
       "quelmordanix: the game could not be saved as HANGUP.QMX: Disk is write-protected\n"},
      {"a full disk",
       [](ScenarioMachine& machine) { machine.injectFault(pc::Backend::FileOp::Write, pc::kDosWriteFault); },
       "quelmordanix: the game could not be saved as HANGUP.QMX: Write fault\n"},
      {"a directory in the way", [](ScenarioMachine&) { std::filesystem::create_directory("HANGUP.QMX"); },
       "quelmordanix: the game could not be saved as HANGUP.QMX: Access denied\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Outcome run = play({.keys = scenario::kToFirstMenu, .before = c.before, .onWait = hangUpNow});
    EXPECT_EQ(run.status, pc::kHangupStatus) << c.what << run.stopMessage;
    EXPECT_EQ(run.machine->stderrText(), c.line) << c.what;
    EXPECT_FALSE(onScreen(*run.machine, "Error")) << c.what << "\n" << run.machine->screenText();
    EXPECT_EQ(run.countTones(100, 100), 0) << c.what;
    EXPECT_EQ(diskErrorSeen, 0) << c.what;
    EXPECT_FALSE(std::filesystem::is_regular_file("HANGUP.QMX")) << c.what;
    EXPECT_FALSE(std::filesystem::exists("HANGUP.QMX.TMP")) << c.what;
  }
}

// A hang-up while the disk error box of a Save waits for its key: the
// Save's temporary file goes, as when the Save fails, before the game is
// saved as HANGUP.QMX.
TEST(Hangup, DuringASavesDiskErrorBoxTheSavesTemporaryFileGoes) {
  TempDir dir;
  const Outcome run = play(
      {.keys = scenario::kToFirstMenu + kSave,
       .before = [](ScenarioMachine& machine) { machine.injectFault(pc::Backend::FileOp::Write, pc::kDosWriteFault); },
       .onWait = hangUpNow});
  EXPECT_EQ(run.status, pc::kHangupStatus) << run.stopMessage;
  EXPECT_TRUE(onScreen(*run.machine, " Write fault ")) << run.machine->screenText();
  EXPECT_EQ(run.machine->stderrText(), kSaved);
  EXPECT_EQ(filesHere(), std::vector<std::string>{"HANGUP.QMX"});
  EXPECT_EQ(readFile("HANGUP.QMX"), encodeGame());
}

// Loaded at start, the saved game goes on as any saved game does: with
// player 1 of the next game turn.
TEST(Hangup, TheSavedGameGoesOnWhenNamedOnTheCommandLine) {
  TempDir dir;
  ASSERT_EQ(play({.keys = scenario::kToFirstMenu + attackKeys(), .onWait = hangUpNow}).status, pc::kHangupStatus);
  const Bytes file = readFile("HANGUP.QMX");
  const int16_t savedTurn = gameTurn;
  const Outcome run = play({.keys = "{Enter}", .args = {"hangup"}});
  ASSERT_TRUE(run.stoppedAtKeyWait());
  EXPECT_TRUE(onScreen(*run.machine, "Player 1, press a key to go ahead")) << run.machine->screenText();
  EXPECT_EQ(gameTurn, savedTurn + 1);
  EXPECT_EQ(run.countWaits("hidden player movement"), 0);
  EXPECT_EQ(readFile("HANGUP.QMX"), file);
}

// A host that may be closed at any moment gets the file at the start of
// every human player turn, quietly, even when it cannot be written.
TEST(Hangup, AHostThatEndsWithoutWarningKeepsTheFileAtEveryHumanTurn) {
  TempDir dir;
  const std::string toHandOver = scenario::repeat("{Enter}", 8);
  Outcome run = play({.keys = toHandOver, .endsWithoutWarning = true});
  ASSERT_TRUE(run.stoppedAtKeyWait());
  EXPECT_EQ(readFile("HANGUP.QMX"), encodeGame());

  run = play({.keys = toHandOver + "{Enter}" + attackKeys() + "t", .endsWithoutWarning = true});
  ASSERT_TRUE(run.stoppedAtKeyWait());
  ASSERT_EQ(gameTurn, 2);
  EXPECT_EQ(readFile("HANGUP.QMX"), encodeGame());
  EXPECT_EQ(run.machine->stderrText(), "");
  EXPECT_EQ(filesHere(), std::vector<std::string>{"HANGUP.QMX"});

  const Bytes earlier = readFile("HANGUP.QMX");
  run = play({.keys = toHandOver + "{Enter}t", .endsWithoutWarning = true, .before = [](ScenarioMachine& machine) {
                machine.injectFault(pc::Backend::FileOp::Create, pc::kDosWriteProtected);
              }});
  ASSERT_TRUE(run.stoppedAtKeyWait()) << run.stopMessage;
  EXPECT_EQ(run.countTones(100, 100), 0);
  EXPECT_EQ(run.countWaits("Error"), 0);
  EXPECT_EQ(diskErrorSeen, 0);
}

// The hang-up at every wait and screen update of a game of a few turns,
// from the title to the quit: nothing is written until the game exists and
// nothing once it is released, and every file written is a game the
// loader takes. The files are many: a memory file system, where there is
// one, spares the disk their flushes.
TEST(Hangup, AtEveryMomentTheFileIsAWholeGameOrNone) {
  const std::filesystem::path memory = "/dev/shm";
  const std::filesystem::path base =
      std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
  const std::string opening = scenario::kToFirstMenu + attackKeys() + "t";
  const auto answer = [](ScenarioMachine& machine) -> std::string {
    if (gameTurn >= 7) return "{Alt-X}{Enter}";
    return onScreen(machine, "press a key to go ahead") || onScreen(machine, "Combat─on") ? "{Enter}" : "t";
  };
  enum class Saw { nothing, game, nothingAfterGame };
  Saw saw = Saw::nothing;
  int games = 0;
  for (long moment = 1;; ++moment) {
    TempDir dir(base);
    const Outcome run = play({.keys = opening,
                              .before = [moment](ScenarioMachine& machine) { machine.hangUpAt(moment); },
                              .onWait = answer});
    if (run.status != pc::kHangupStatus) {
      EXPECT_EQ(run.status, 0) << "the game ends by Alt-X " << run.stopMessage;
      EXPECT_GT(run.countWaits("Combat─on"), 0) << "the attack arrives on the way";
      break;
    }
    const bool saved = std::filesystem::exists("HANGUP.QMX");
    EXPECT_EQ(run.machine->stderrText(), saved ? kSaved : "") << "moment " << moment;
    if (saved) {
      ASSERT_NE(saw, Saw::nothingAfterGame) << "moment " << moment << ": a game after the quit";
      saw = Saw::game;
      ++games;
      ASSERT_TRUE(decodes(readFile("HANGUP.QMX"))) << "moment " << moment;
    } else if (saw == Saw::game) {
      saw = Saw::nothingAfterGame;
    }
  }
  EXPECT_EQ(saw, Saw::nothingAfterGame);
  EXPECT_GT(games, 100);
}

}  // namespace
}  // namespace qmx
