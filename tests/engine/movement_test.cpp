#include "engine/movement.h"

#include <vector>

#include "engine/fixture.h"

namespace qmx::testing {
namespace {

// Player 1 is human, player 2 a computer. Systems: 0 (0,0) and 2 (2,0) of
// player 1, 1 (0,4) Neutral and empty, 3 (4,0) of player 2 with 3 ships.
class MovementTest : public SmallGame {
 protected:
  void SetUp() override {
    SmallGame::SetUp();
    addPlayers(1, 1);
    addSystem(0, 0, 1, 100);
    addSystem(0, 4, 0, 0);
    addSystem(2, 0, 1, 10);
    addSystem(4, 0, 2, 3);
    finishGalaxy();
  }
};

TEST_F(MovementTest, BlackHolesTakeFleetsOfTwentyShipsOrMore) {
  struct Case {
    const char* name;
    int16_t owner, ships;
    bool lost;
  } const cases[] = {
      {"20 ships are lost", 1, 20, true},
      {"19 ships pass", 1, 19, false},
      {"another player's fleet is not tested", 2, 50, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    addBlackHole(0, 2);
    Fleet* fleet = launch(c.owner, kAttack, c.ships, 0, 1);
    fleet->turnsLeft = fleet->turnsTotal - 2;  // standing on cell 2
    ASSERT_EQ(fleet->pathX[2], 0);
    ASSERT_EQ(fleet->pathY[2], 2);

    currentPlayer = 1;
    BlackHoleCheck();

    EXPECT_EQ(fleetHead == nullptr, c.lost);
    const SystemIntel* intel = players[c.owner]->intel;
    EXPECT_EQ(intel[0].routeSafe[1], c.lost ? 0 : 1);
    EXPECT_EQ(intel[1].routeSafe[0], c.lost ? 0 : 1);
    EXPECT_EQ(players[3 - c.owner]->intel[0].routeSafe[1], 1);  // the other player's
  }
}

TEST_F(MovementTest, EmptyBlackHoleSlotCatchesNothing) {
  // As after loading a game at program start: the count without the records.
  blackHoleCount = 2;
  Fleet* fleet = launch(1, kAttack, 50, 0, 1);  // on cell 0, row 0 column 0
  BlackHoleCheck();
  EXPECT_EQ(fleetHead, fleet);
}

TEST_F(MovementTest, FleetsArriveTravelTimePlusOneStepsAfterLaunch) {
  Fleet* recon = launch(1, kRecon, 1, 0, 2);  // 2 turns
  Fleet* other = launch(2, kAttack, 2, 3, 0);
  currentPlayer = 1;

  FleetAdvance();
  FleetAdvance();
  EXPECT_EQ(recon->turnsLeft, 0);
  EXPECT_EQ(systems[2]->garrison, 10);

  FleetAdvance();
  EXPECT_EQ(systems[2]->garrison, 11);  // joined its own system
  EXPECT_EQ(fleetList(), std::vector<const Fleet*>{other});
  EXPECT_EQ(other->turnsLeft, other->turnsTotal);  // moves only in its own turns
}

TEST_F(MovementTest, ArrivalsOfOneTurnFollowLaunchOrder) {
  // The first fleet takes the empty system without a draw; the second joins
  // the new garrison instead of fighting.
  const uint32_t seed = 5;
  randomSeed(seed);
  launch(1, kRecon, 1, 0, 1)->turnsLeft = 0;
  launch(1, kAttack, 5, 0, 1)->turnsLeft = 0;
  FleetAdvance();
  EXPECT_EQ(randomState(), seed);
  EXPECT_EQ(systems[1]->owner, 1);
  EXPECT_EQ(systems[1]->garrison, 6);
  EXPECT_EQ(fleetHead, nullptr);
}

TEST_F(MovementTest, LaterArrivalFightsWhatTheEarlierOneLeft) {
  // 1 ship against 3 loses on draws 1, 1 and leaves 2 defenders; 40 against
  // those 2 wins on draws 0, 1. Fleets that stay are kept in order around
  // the deleted ones.
  systems[2]->garrison = 50;
  Fleet* first = launch(1, kRecon, 1, 0, 3);
  Fleet* theirs = launch(2, kAttack, 1, 3, 2);
  Fleet* second = launch(1, kAttack, 40, 2, 3);
  Fleet* later = launch(1, kAttack, 5, 0, 1);
  first->turnsLeft = 0;
  second->turnsLeft = 0;
  systems[3]->garrison = 3;  // as before the launch of player 2's fleet

  randomSeed(seedGiving({1, 1, 0, 1}, 2));
  currentPlayer = 1;
  FleetAdvance();

  EXPECT_EQ(systems[3]->owner, 1);
  EXPECT_EQ(systems[3]->garrison, 40);
  EXPECT_EQ(fleetList(), (std::vector<const Fleet*>{theirs, later}));
  EXPECT_EQ(theirs->prev, nullptr);
  EXPECT_EQ(later->prev, theirs);
  EXPECT_EQ(fleetTail, later);
}

}  // namespace
}  // namespace qmx::testing
