#include <vector>

#include "engine/fixture.h"
#include "engine/movement.h"

namespace qmx::testing {
namespace {

// CombatResolve with the draws, taken modulo 2, coming out as listed.
struct ResolveCase {
  const char* name;
  int16_t attackers, defenders;
  std::initializer_list<int> draws;
  int16_t won, attackersLeft, defendersLeft;
};

TEST(CombatResolveTest, ExchangesFollowTheDraws) {
  const ResolveCase cases[] = {
      {"worked example", 10, 4, {1, 1, 0, 1}, 1, 7, 0},
      {"no defenders: no draw", 5, 0, {}, 1, 5, 0},
      {"1 against 1, both fall: attacker wins", 1, 1, {1, 1}, 1, 0, 0},
      {"1 against 1, attacker falls", 1, 1, {1, 0}, 0, 0, 1},
      {"1 against 1, quiet exchange first", 1, 1, {0, 0, 0, 1}, 1, 1, 0},
      {"40 against 3: first defender loss ends it", 40, 3, {1, 0, 1, 1}, 1, 34, 0},
      {"3 against 30: k taken as 1", 3, 30, {0, 1, 1, 0}, 0, 0, 29},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t seed = seedGiving(c.draws, 2);
    randomSeed(seed);
    combatAttackers = c.attackers;
    combatDefenders = c.defenders;
    EXPECT_EQ(CombatResolve(), c.won);
    EXPECT_EQ(combatAttackers, c.attackersLeft);
    EXPECT_EQ(combatDefenders, c.defendersLeft);
    EXPECT_EQ(randomState(), stateAfter(seed, static_cast<int>(c.draws.size())));
  }
}

// Arrivals: player 1 (computer) attacks from system 0; system 1 is player
// 2's home, system 2 is Neutral.
class ArrivalTest : public SmallGame {
 protected:
  void SetUp() override {
    SmallGame::SetUp();
    gameTurn = 7;
    addPlayers(0, 2);
    addSystem(0, 0, 1, 100);
    home = addSystem(0, 2, 2, 4, 5);
    home->ownerFlag = 1;
    home->deployTarget = 0;
    home->deployCount = 3;
    neutral = addSystem(2, 0, 0, 0, 6);
    finishGalaxy();
    players[2]->intel[1].lastSeenTurn = 6;
    players[1]->intel[1].knownProduction = -1;
  }

  // Launches from system 0 and lets the fleet arrive.
  void arrive(int16_t ships, int16_t to) {
    Fleet* fleet = launch(1, kAttack, ships, 0, to);
    fleet->turnsLeft = 0;
    FleetAdvance();
  }

  StarSystem* home = nullptr;
  StarSystem* neutral = nullptr;
};

TEST_F(ArrivalTest, ConquestChangesHandsAndIntel) {
  randomSeed(seedGiving({1, 1, 0, 1}, 2));  // the worked example's draws
  arrive(10, 1);

  EXPECT_EQ(home->owner, 1);
  EXPECT_EQ(home->garrison, 7);  // the survivors joined
  EXPECT_EQ(home->ownerFlag, 0);
  EXPECT_EQ(home->deployTarget, -1);
  EXPECT_EQ(home->deployCount, 3);
  EXPECT_EQ(fleetHead, nullptr);

  // The attacker saw the defenders before the fight, and the production on
  // taking the system.
  const SystemIntel& seen = players[1]->intel[1];
  EXPECT_EQ(seen.lastSeenTurn, 7);
  EXPECT_EQ(seen.knownOwner, 2);
  EXPECT_EQ(seen.knownColour, playerColours[2]);
  EXPECT_EQ(seen.knownGarrison, 4);
  EXPECT_EQ(seen.knownProduction, 5);

  // The loser believes it neutral, garrison unknown; the rest stays.
  const SystemIntel& lost = players[2]->intel[1];
  EXPECT_EQ(lost.knownOwner, 0);
  EXPECT_EQ(lost.knownColour, kUnknownColour);
  EXPECT_EQ(lost.knownGarrison, -1);
  EXPECT_EQ(lost.lastSeenTurn, 6);
  EXPECT_EQ(lost.knownProduction, 5);
}

TEST_F(ArrivalTest, LostCombatLeavesTheSurvivingDefenders) {
  randomSeed(seedGiving({1, 0}, 2));
  arrive(3, 1);

  EXPECT_EQ(home->owner, 2);
  EXPECT_EQ(home->garrison, 4);
  EXPECT_EQ(home->ownerFlag, 1);
  EXPECT_EQ(home->deployTarget, 0);
  EXPECT_EQ(fleetHead, nullptr);
  EXPECT_EQ(players[1]->intel[1].knownGarrison, 4);
  EXPECT_EQ(players[1]->intel[1].knownProduction, -1);  // only a conquest shows it
  EXPECT_EQ(players[2]->intel[1].knownOwner, 2);
}

TEST_F(ArrivalTest, EmptyNeutralSystemFallsWithoutADraw) {
  const uint32_t seed = 99;
  randomSeed(seed);
  arrive(1, 2);

  EXPECT_EQ(randomState(), seed);
  EXPECT_EQ(neutral->owner, 1);
  EXPECT_EQ(neutral->garrison, 1);
  EXPECT_EQ(players[1]->intel[2].knownOwner, 0);
  EXPECT_EQ(players[1]->intel[2].knownGarrison, 0);
  // Neutral's own intel of the system is reset too.
  EXPECT_EQ(players[0]->intel[2].knownOwner, 0);
  EXPECT_EQ(players[0]->intel[2].knownColour, kUnknownColour);
  EXPECT_EQ(players[0]->intel[2].knownGarrison, -1);
}

}  // namespace
}  // namespace qmx::testing
