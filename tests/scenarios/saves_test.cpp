// Saving and loading through the System menu and the command line, in a
// directory of the test's own: whole files, refused files, failing drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/savefile_format.h"
#include "scenarios/harness.h"
#include "screens/system.h"

namespace qmx {
namespace {

using scenario::Outcome;
using scenario::play;
using scenario::readFile;
using scenario::TempDir;

constexpr char kSave[] = "ss{Enter}{Enter}";  // Save Game, the offered name, YES
constexpr char kLoad[] = "sl{Enter}{Enter}";  // Load Game, the offered name, YES

// An attack of 10 ships from home to the first neutral system.
std::string attackKeys() { return "a{Enter}10{Enter}" + scenario::markerToFirstNeutral() + "{Enter}"; }

int fleetCount() {
  int n = 0;
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) ++n;
  return n;
}

size_t filesIn(const std::filesystem::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

// Saved with one fleet in flight, a second fleet sent, then the save loaded
// back: the game is the saved one again, byte for byte, fleets in order.
TEST(Saves, LoadDuringPlayBringsBackTheSavedGame) {
  TempDir dir;
  const std::string attack = attackKeys();
  const std::string recon = "r{Enter}" + scenario::markerToFirstNeutral() + "{Enter}";
  const Outcome run = play({.keys = scenario::kToFirstMenu + attack + kSave + recon + kLoad});
  ASSERT_TRUE(run.atMenu()) << run.stopMessage;
  EXPECT_GE(run.findWait("Do you want to save QUELMORD.QMX? YES"), 0);
  EXPECT_GE(run.findWait("Do you want to load QUELMORD.QMX? YES"), 0);
  ASSERT_EQ(filesIn(dir.path()), 1u);
  const std::vector<uint8_t> file = readFile("QUELMORD.QMX");
  EXPECT_EQ(encodeGame(), file);
  ASSERT_EQ(fleetCount(), 1);
  EXPECT_EQ(fleetHead->kind, kAttack);
  EXPECT_EQ(run.countTones(100, 100), 0);
}

// A name on the command line is upper-cased and gets ".QMX"; the game goes
// on with the turn after the saved one, without the setup dialog, and the
// name offered by Load and Save stays the default.
TEST(Saves, CommandLineNameLoadsNameDotQmx) {
  TempDir dir;
  const Outcome saving = play({.keys = scenario::kToFirstMenu + "t{Enter}ss" + "game{Enter}{Enter}"});
  ASSERT_TRUE(saving.atMenu()) << saving.stopMessage;
  ASSERT_TRUE(std::filesystem::exists("GAME.QMX"));
  ASSERT_EQ(gameTurn, 2);
  std::vector<std::string> names;
  for (int i = 0; i < systemCount; ++i) names.push_back(systems[i]->name);

  const Outcome run = play({.keys = "{Enter}", .args = {"game"}});
  ASSERT_TRUE(run.stoppedAtKeyWait());
  EXPECT_NE(run.line(23).find("Player 1, press a key to go ahead"), std::string::npos) << run.stopMessage;
  EXPECT_EQ(run.countWaits("hidden player movement"), 0);
  EXPECT_EQ(gameTurn, 3);
  ASSERT_EQ(systemCount, static_cast<int>(names.size()));
  for (int i = 0; i < systemCount; ++i) EXPECT_EQ(systems[i]->name, names[i]);
  // The black holes' cells are not in the file.
  EXPECT_EQ(blackHoleCount, 4);
  EXPECT_EQ(blackHoles[0], nullptr);
  EXPECT_STREQ(saveName, "QUELMORD.QMX");
}

TEST(Saves, DamagedFilesAreRefusedAndTheRunningGameStays) {
  TempDir dir;
  const std::string attack = attackKeys();
  const std::string toLoad = scenario::kToFirstMenu + attack;
  ASSERT_TRUE(play({.keys = toLoad + kSave}).atMenu());
  const std::vector<uint8_t> running = encodeGame();
  const std::vector<uint8_t> good = readFile("QUELMORD.QMX");
  const size_t fleetAt = 42 + 3 * kPlayerBytes + 8 * kStarSystemBytes;
  ASSERT_EQ(good.size(), fleetAt + kFleetBytes);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {{"the text alone", {good.begin(), good.begin() + 26}},
                             {"cut inside Neutral's record", {good.begin(), good.begin() + 42 + 100}},
                             {"nine players", good},
                             {"a fleet bound for system 40", good}};
  cases[2].bytes[28] = 9;
  cases[3].bytes[fleetAt + 8] = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::writeFile("BAD.QMX", c.bytes);
    const Outcome run = play({.keys = toLoad + "slbad{Enter}{Enter}{Enter}"});
    ASSERT_TRUE(run.atMenu()) << run.stopMessage;
    EXPECT_GE(run.findWait("BAD.QMX is not a game file"), 0);
    EXPECT_EQ(encodeGame(), running);
  }
}

// Drive A has no disk: the critical-error box tells so, and no "Cannot
// save" follows. The failed open clears the error, so a second try shows
// the box again.
TEST(Saves, SavingToDriveAShowsTheCriticalErrorBox) {
  TempDir dir;
  // Alt-X does not offer to quit in this box: it is just a key.
  const std::string toDriveA = "ssa:\\saves\\war{Enter}{Enter}{Alt-X}";
  const Outcome run = play({.keys = scenario::kToFirstMenu + toDriveA + kSave + "{Enter}"});
  ASSERT_TRUE(run.atMenu()) << run.stopMessage;
  const int box = run.findWait("Error─on─Drive─A");
  ASSERT_GE(box, 0);
  EXPECT_NE(run.waits()[box].screen.find(" Drive not ready "), std::string::npos) << run.waits()[box].screen;
  // The menus do not refresh while keys are typed ahead, so the box may
  // still show at the waits after it: the second box is the one after the
  // second question.
  const int again = run.findWait("Do you want to save A:\\SAVES\\WAR.QMX? YES", box + 1);
  ASSERT_GT(again, box);
  EXPECT_GT(run.findWait("Error─on─Drive─A", again), again);
  EXPECT_EQ(run.countWaits("Cannot save"), 0);
  EXPECT_EQ(run.countWaits("Are you sure?"), 0);
  EXPECT_EQ(run.countTones(100, 100), 2);
  EXPECT_STREQ(saveName, "A:\\SAVES\\WAR.QMX");
  EXPECT_EQ(filesIn(dir.path()), 0u);
}

// A write that fails half way: the box, no success, and the earlier save
// is still there, whole.
TEST(Saves, AWriteFaultKeepsThePreviousSave) {
  TempDir dir;
  const std::vector<uint8_t> previous = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  scenario::writeFile("QUELMORD.QMX", previous);
  const Outcome run =
      play({.keys = scenario::kToFirstMenu + kSave + "{Enter}", .before = [](scenario::ScenarioMachine& machine) {
              machine.injectFault(pc::Backend::FileOp::Write, pc::kDosWriteFault);
            }});
  ASSERT_TRUE(run.atMenu()) << run.stopMessage;
  EXPECT_GE(run.findWait(" Write fault "), 0);
  EXPECT_EQ(run.countWaits("Cannot save"), 0);
  EXPECT_EQ(readFile("QUELMORD.QMX"), previous);
  EXPECT_EQ(filesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace qmx
