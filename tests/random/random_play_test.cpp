#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "game/state.h"
#include "pc/headless.h"
#include "randomplay.h"
#include "replay.h"

namespace qmx::randomplay {
namespace {

std::filesystem::path workDir() {
  return std::filesystem::temp_directory_path() / ("qmx-random-test-" + std::to_string(::getpid()));
}

class RandomPlay : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove_all(workDir()); }
};

std::string describe(const randomplay::Run& run) {
  return "seed " + std::to_string(run.plan.seed) + " after " + std::to_string(run.keys) +
         " keys: " + outcomeName(run.outcome) + ": " + run.detail + "\nlast keys: " + keyTrail(run);
}

// Every seed is a different galaxy, mix of players and fog setting; every run
// must end normally or still be playing when its keys are used up.
TEST_F(RandomPlay, SeedsPlayWithoutFindings) {
  Limits limits;
  limits.keys = 1500;
  limits.quietTurns = 100;
  long keys = 0;
  for (uint32_t seed = 0; seed < 48; ++seed) {
    const auto run = playOnce(workDir(), planFor(seed), limits);
    EXPECT_FALSE(isFinding(run.outcome)) << describe(run);
    keys += run.keys;
  }
  // The keys really reached the game: most runs play on to their last key.
  EXPECT_GT(keys, 48 * 1500 / 2);
}

// Two computer players on two systems can never attack each other, and with
// fog of war on nothing waits for a key: the game would go on for ever. The
// watchdog presses Ctrl-C, and the program must then end normally.
TEST_F(RandomPlay, GameThatNeverEndsIsStoppedByCtrlC) {
  Plan plan;
  plan.seed = 3;
  plan.setup = {.fog = true, .systems = 2, .holes = 0, .speed = 1, .humans = 0, .computers = 2};
  Limits limits;
  limits.quietTurns = 50;
  const auto run = playOnce(workDir(), plan, limits);
  EXPECT_EQ(run.outcome, Outcome::exited) << describe(run);
  EXPECT_EQ(run.breaks, 1);
  EXPECT_EQ(run.keys, 0);
  EXPECT_GT(run.gameTurns, 50);
}

// Random runs recorded into journals replay to their ends with every screen
// the same: humans at the keyboard, a game loaded from the command line, and
// the game of computers that the watchdog stops with Ctrl-C.
TEST_F(RandomPlay, RecordedRunsReplayTheSame) {
  Limits limits;
  limits.keys = 800;
  limits.quietTurns = 50;
  Plan endless;
  endless.seed = 3;
  endless.setup = {.fog = true, .systems = 2, .holes = 0, .speed = 1, .humans = 0, .computers = 2};
  const std::filesystem::path journals = workDir() / "journals";
  std::filesystem::create_directories(journals);
  for (Plan plan : {planFor(0), planFor(2), planFor(7), endless}) {
    plan.journal = (journals / ("seed-" + std::to_string(plan.seed) + ".qmj")).string();
    const auto run = playOnce(workDir(), plan, limits);
    ASSERT_FALSE(isFinding(run.outcome)) << describe(run);
    const replay::Outcome replayed = replay::replayFile(plan.journal);
    EXPECT_TRUE(replay::sameToTheEnd(replayed))
        << "seed " << plan.seed << ": " << replayed.refused << replayed.stderrText << replayed.crash;
  }
}

// The key source answers only the reads the script cannot, and a program
// looking whether a key waits is not handed one.
TEST(KeySource, TakesOverWhenTheScriptEnds) {
  pc::HeadlessBackend machine;
  machine.pushKeys("a");
  int asked = 0;
  machine.setKeySource([&] {
    ++asked;
    return uint16_t{0x3062};
  });
  EXPECT_TRUE(machine.keyWaiting());
  EXPECT_EQ(machine.readKey(), 0x1E61);
  EXPECT_FALSE(machine.keyWaiting());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(machine.readKey(), 0x3062);
  EXPECT_EQ(asked, 1);
  machine.setKeySource(nullptr);
  EXPECT_THROW(machine.readKey(), pc::KeyScriptExhausted);
}

}  // namespace
}  // namespace qmx::randomplay
