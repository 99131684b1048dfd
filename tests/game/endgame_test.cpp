// The end-of-game check and its fanfare, on the headless machine's tone log.
#include "game/endgame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/fixture.h"
#include "game/bookkeeping.h"
#include "pc/headless.h"

namespace qmx {
namespace {

// The sweep from 5000 down to 200 in steps of 4 has 4800 / 4 + 1 = 1201 tones, and the rattle has
// 100 pairs.
constexpr size_t kFanfareTones = 1201 + 200;

// Starts each test with no end-of-game state and an empty tone log, so that the log's length alone
// tells how many fanfares were played.
class EndgameTest : public testing::SmallGame {
 protected:
  void SetUp() override {
    SmallGame::SetUp();
    resetEndgameState();
    machine->clearTones();
  }
  // The division drops a fanfare cut short, so the table test also checks that the remainder is 0.
  size_t fanfares() const { return machine->tones().size() / kFanfareTones; }
};

TEST_F(EndgameTest, FanfareIsAFallingSweepThenARattle) {
  EMfanfare();
  std::vector<pc::Tone> expected;
  for (int hz = 5000; hz >= 200; hz -= 4) expected.push_back({hz, 1});
  for (int i = 0; i < 100; ++i) {
    expected.push_back({50, 1});
    expected.push_back({1000, 1});
  }
  const std::vector<pc::Tone>& played = machine->tones();
  // Stops the test on a wrong length, before the loop indexes both lists.
  ASSERT_EQ(played.size(), expected.size());
  for (size_t i = 0; i < played.size(); ++i) {
    ASSERT_EQ(played[i].hz, expected[i].hz) << "tone " << i;
    ASSERT_EQ(played[i].ms, 1) << "tone " << i;
  }
}

// A living player with score 0 is taken out with one fanfare, and a sole survivor or an empty
// board adds another: "nobody left" gives 2 + 1 = 3. The text holds only the last announcement, so
// Player 3's replaces Player 2's. The result is 2 when the game ends and 0 when it goes on, also
// after a human's win.
TEST_F(EndgameTest, CheckTakesOutAndCongratulates) {
  struct Slot {
    int16_t alive, isHuman, score;
  };
  struct Case {
    const char* what;
    std::vector<Slot> slots;  // players 1..n
    int16_t result;
    std::vector<int16_t> aliveAfter;
    size_t fanfares;
    std::string text;
  };
  const Case cases[] = {
      {"two out in one turn, in slot order",
       {{1, 0, 10}, {1, 0, 0}, {1, 0, 0}, {1, 0, 5}},
       0,
       {1, 0, 0, 1},
       2,
       "Sorry, Player 3, you are out of the game! "},
      {"a computer wins", {{1, 0, 0}, {1, 0, 7}}, 2, {0, 1}, 2, "Congratulations, Player 2, you win!  "},
      {"a human wins and plays on", {{1, 1, 9}, {1, 0, 0}}, 0, {1, 0}, 2, "Congratulations, Player 1, you win!  "},
      {"the human winner again", {{1, 1, 9}, {0, 0, 0}}, 0, {1, 0}, 1, "Congratulations, Player 1, you win!  "},
      {"nobody left", {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, 2, {0, 0, 0}, 3, "Nobody is left: the game is over!  "},
      {"a player out before is not announced again", {{0, 0, 0}, {1, 0, 4}, {1, 0, 6}}, 0, {0, 1, 1}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // All are added as computers; the row then sets who is human.
    addPlayers(0, static_cast<int>(c.slots.size()));
    for (size_t i = 0; i < c.slots.size(); ++i) {
      Player& p = *players[i + 1];
      p.alive = c.slots[i].alive;
      p.isHuman = c.slots[i].isHuman;
      p.score = c.slots[i].score;
    }

    EXPECT_EQ(EMcheckend(), c.result);

    std::vector<int16_t> alive;
    for (int i = 1; i <= playerCount; ++i) alive.push_back(players[i]->alive);
    EXPECT_EQ(alive, c.aliveAfter);
    EXPECT_EQ(fanfares(), c.fanfares);
    EXPECT_EQ(machine->tones().size() % kFanfareTones, 0u);
    EXPECT_EQ(std::string(endgameText), c.text);
  }
}

TEST_F(EndgameTest, NameFillingItsFieldStopsAtEightCharacters) {
  addPlayers(0, 2);
  // Fills the whole field and leaves no terminating null, so the name's end must come from the
  // field's length.
  std::memset(players[1]->name, 'A', sizeof players[1]->name);
  players[1]->score = 5;
  players[2]->score = 4;
  // Being out counts, not the score: player 2 still has 4 points, yet player 1 is the sole
  // survivor.
  players[2]->alive = 0;
  EMcheckend();
  EXPECT_EQ(std::string(endgameText), "Congratulations, AAAAAAAA, you win!  ");
}

TEST_F(EndgameTest, FleetInFlightKeepsAPlayerIn) {
  addPlayers(0, 3);
  addSystem(0, 0, 1, 30);
  addSystem(0, 9, 2, 30);
  finishGalaxy();
  launch(2, kAttack, 30, 1, 0);  // player 2 keeps no system, only the fleet
  systems[1]->owner = 0;
  // EMcheckend goes by the stored scores, so they must be brought up to date first. Player 2 gets
  // 30 for the fleet, while player 3 has nothing and drops out.
  EMscores();

  EXPECT_EQ(EMcheckend(), 0);
  EXPECT_EQ(players[2]->alive, 1);
  EXPECT_EQ(players[3]->alive, 0);
}

}  // namespace
}  // namespace qmx
