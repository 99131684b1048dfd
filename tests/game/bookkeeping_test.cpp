/*
 * Checks the bookkeeping steps of a turn: production, building, scores, standing deployments and
 * intel. Most of them work on the global currentPlayer, while EMintel takes its player as an
 * argument and EMscores covers all players. Each test changes a few fields of one shared
 * four-system galaxy and works out the expected numbers from them.
 */
#include "game/bookkeeping.h"

#include <vector>

#include "engine/fixture.h"

namespace qmx::testing {
namespace {

// Player 1 holds systems 0 and 1, player 2 system 2, system 3 is Neutral;
// player 3 holds nothing.
class BookkeepingTest : public SmallGame {
 protected:
  // The garrison of 32760 is 7 below the int16_t maximum, so that one build or a score runs into
  // the limit.
  void SetUp() override {
    SmallGame::SetUp();
    addPlayers(1, 2);
    addSystem(0, 0, 1, 10, 5);
    addSystem(0, 6, 1, 32760, 9);
    addSystem(6, 0, 2, 20, 4);
    addSystem(6, 6, 0, 8, 3);
    finishGalaxy();
    currentPlayer = 1;
  }
};

// EMproduction sums 5 + 9 = 14 for player 1, and EMbuild adds each system's own production to its
// garrison. For system 1, 32760 + 9 would overflow, so it is held at 32767.
TEST_F(BookkeepingTest, ProductionGrowsOnlyTheCurrentPlayersSystems) {
  EMproduction();
  EMbuild();
  EXPECT_EQ(players[1]->totalProduction, 14);
  EXPECT_EQ(systems[0]->garrison, 15);
  EXPECT_EQ(systems[1]->garrison, 32767);  // stops at the top
  EXPECT_EQ(systems[2]->garrison, 20);
  EXPECT_EQ(systems[3]->garrison, 8);

  currentPlayer = 3;
  // A stale total must be replaced, not added to: player 3 has no systems and ends at 0.
  players[3]->totalProduction = 7;
  EMproduction();
  EXPECT_EQ(players[3]->totalProduction, 0);
}

// A system counts its garrison plus a flat 50, whatever its production, and a fleet counts its
// ships. The launches have already taken their ships out of the garrisons, hence 9 and 14.
TEST_F(BookkeepingTest, ScoresCountSystemsAndFleetsInFlight) {
  systems[1]->garrison = 40;
  launch(3, kAttack, 6, 2, 3);  // player 3 has only this fleet
  launch(1, kRecon, 1, 0, 3);
  EMscores();
  EXPECT_EQ(players[1]->score, (9 + 50) + (40 + 50) + 1);
  EXPECT_EQ(players[2]->score, 14 + 50);
  EXPECT_EQ(players[3]->score, 6);

  // The head is player 3's fleet, launched first. Player 1's sum is now 59 + 32810 + 1 = 32870,
  // which is capped at 32767.
  FleetDelete(fleetHead);
  players[3]->alive = 0;
  systems[1]->garrison = 32760;
  EMscores();
  EXPECT_EQ(players[3]->score, 0);
  EXPECT_EQ(players[1]->score, 32767);
}

TEST_F(BookkeepingTest, StandingDeploymentsSendTheCountOrTheWholeGarrison) {
  struct Case {
    int16_t count, garrison;
    int16_t sent;  // 0: no fleet
  } const cases[] = {{10, 7, 7}, {10, 12, 10}, {10, 10, 10}, {10, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "count " << c.count << ", garrison " << c.garrison);
    // A fresh galaxy for each row, since the fleet sent by the row before would still be in the
    // list.
    SetUp();
    systems[0]->deployTarget = 3;
    systems[0]->deployCount = c.count;
    systems[0]->garrison = c.garrison;
    systems[2]->deployTarget = 3;  // player 2's, not sent in player 1's turn
    systems[2]->deployCount = 5;

    EMdeploy();

    EXPECT_EQ(systems[0]->garrison, c.garrison - c.sent);
    EXPECT_EQ(systems[2]->garrison, 20);
    if (c.sent == 0) {
      EXPECT_EQ(fleetHead, nullptr);
      continue;
    }
    ASSERT_EQ(fleetList().size(), 1u);
    EXPECT_EQ(fleetHead->kind, kDeployment);
    EXPECT_EQ(fleetHead->ships, c.sent);
    EXPECT_EQ(fleetHead->destination, 3);
  }
}

// With fog a player sees only the systems he owns, and player 0 the Neutral ones; without fog
// everyone sees everything.
TEST_F(BookkeepingTest, IntelRefreshFollowsFogOfWar) {
  struct Case {
    int16_t fog, player;
    std::vector<bool> refreshed;  // per system
  } const cases[] = {
      {1, 0, {false, false, false, true}},
      {1, 1, {true, true, false, false}},
      {0, 0, {true, true, true, true}},
      {0, 2, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fog " << c.fog << ", player " << c.player);
    SetUp();
    fogOfWar = c.fog;
    // Run again after the fog setting, because the starting intel depends on it.
    finishGalaxy();
    for (StarSystem* system : systems) {
      if (system != nullptr) system->garrison += 1;  // news since the last look
    }
    gameTurn = 4;

    EMintel(c.player);

    for (int i = 0; i < systemCount; ++i) {
      const SystemIntel& known = players[c.player]->intel[i];
      const StarSystem* system = systems[i];
      if (c.refreshed[i]) {
        EXPECT_EQ(known.lastSeenTurn, 4) << "system " << i;
        EXPECT_EQ(known.knownOwner, system->owner) << "system " << i;
        EXPECT_EQ(known.knownColour, playerColours[system->owner]) << "system " << i;
        EXPECT_EQ(known.knownProduction, system->production) << "system " << i;
        EXPECT_EQ(known.knownGarrison, system->garrison) << "system " << i;
      } else {
        EXPECT_EQ(known.lastSeenTurn, 0) << "system " << i;
        EXPECT_EQ(known.knownGarrison, c.fog ? -1 : system->garrison - 1) << "system " << i;
      }
    }
  }
}

// The rating is the travel time from the nearest own system, plus the target's mean travel time,
// plus its garrison, minus 25, minus its production. System 3 at (6,6) is 8 from system 0 but 6
// from system 1, so 6 counts. The pending countdown stops at 0.
TEST_F(BookkeepingTest, TargetRatingsAndPendingCountdown) {
  fogOfWar = 1;
  finishGalaxy();
  players[1]->intel[2].pendingTurns = 3;
  players[1]->intel[3].knownGarrison = 30;  // a reconnaissance report

  EMintel(1);

  const SystemIntel* intel = players[1]->intel;
  EXPECT_EQ(intel[2].pendingTurns, 2);
  EXPECT_EQ(intel[0].pendingTurns, 0);
  // An own system: nearest 0, its own garrison and production.
  EXPECT_EQ(intel[0].targetCost, 0 + systems[0]->meanTravel + 10 - 25 - 5);
  // Nothing known: 25 ships assumed, no production; system 0 is 6 away.
  EXPECT_EQ(intel[2].targetCost, 6 + systems[2]->meanTravel + 25 - 25 - 0);
  // A known garrison, production unknown.
  EXPECT_EQ(intel[3].targetCost, 6 + systems[3]->meanTravel + 30 - 25 - 0);

  // A player without systems rates from 99.
  EMintel(3);
  EXPECT_EQ(players[3]->intel[0].targetCost, 99 + systems[0]->meanTravel + 25 - 25 - 0);
}

}  // namespace
}  // namespace qmx::testing
