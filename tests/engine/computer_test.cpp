// The computer player on small hand-made positions. Draws are checked
// through the generator's state: a turn that makes n draws leaves the state
// that n draws from the seed give.
#include "engine/computer.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "engine/fixture.h"
#include "game/bookkeeping.h"

namespace qmx {
namespace {

using testing::stateAfter;

struct Launch {
  int16_t kind, ships, origin, destination, turns;
  bool operator==(const Launch&) const = default;
};

std::vector<Launch> launches() {
  std::vector<Launch> list;
  for (const Fleet* f = fleetHead; f != nullptr; f = f->next)
    list.push_back({f->kind, f->ships, f->origin, f->destination, f->turnsTotal});
  return list;
}

void PrintTo(const Launch& l, std::ostream* os) {
  *os << "{kind " << l.kind << ", " << l.ships << " ships, " << l.origin << "->" << l.destination << ", " << l.turns
      << " turns}";
}

class ComputerTest : public testing::SmallGame {
 protected:
  // The part of a player turn that leads into the computer's orders.
  void playTurn(int16_t player, uint32_t seed) {
    currentPlayer = player;
    EMproduction();
    EMintel(player);
    randomSeed(seed);
    ComputerTurn();
  }
};

TEST(RandomBetween, DrawsOnlyForARealRange) {
  struct Case {
    int lo, hi, draws;
  };
  for (const Case c : {Case{5, 5, 0}, Case{7, 3, 0}, Case{4, 12, 1}, Case{0, 1, 1}}) {
    randomSeed(99);
    const int expected = c.draws ? c.lo + randomDraw() % (c.hi - c.lo) : c.lo;
    randomSeed(99);
    EXPECT_EQ(RandomBetween(c.lo, c.hi), expected) << c.lo << ".." << c.hi;
    EXPECT_EQ(randomState(), stateAfter(99, c.draws)) << c.lo << ".." << c.hi;
  }
}

// Seed 1 draws 346, 130, 10982, 1090, 11656, 7117. Player 1 (production 7,
// reserve 47) holds systems 0 and 1 and knows nothing else, on game turn 1:
//  346 % 8 = 2: the base is reviewed again in 6 turns; system 1 is nearer on
//       average to the two targets (3 and 5 turns against 6 and 5): new base;
//  130 % 53 = 24 ships gather from system 0 (100 - 47 spare) at the base;
//  10982 % 103 = 64 for the base itself, whose launch is refused;
//  1090 % 8 = 2: a sweep of 10, cut to the 2 foreign systems, nearest first;
//  system 2 (cost 7) is struck with 40 + 11656 % 61 = 45 ships, then
//  system 3 (cost 9) with 40 + 7117 % 16 = 53; then no target is left.
TEST_F(ComputerTest, TurnInASmallPosition) {
  fogOfWar = 1;
  gameTurn = 1;
  addPlayers(0, 2);
  addSystem(0, 0, 1, 100, 5);
  addSystem(0, 3, 1, 150, 2);
  addSystem(0, 6, 0, 10, 3);
  addSystem(5, 0, 2, 70, 5);
  finishGalaxy();
  players[1]->baseSystem = 0;

  playTurn(1, 1);

  EXPECT_EQ(randomState(), stateAfter(1, 6));
  EXPECT_EQ(players[1]->baseSystem, 1);
  EXPECT_EQ(players[1]->baseReviewTimer, 6);
  const std::vector<Launch> expected = {
      {kDeployment, 24, 0, 1, 3}, {kRecon, 1, 1, 2, 3},   {kRecon, 1, 1, 3, 5},
      {kAttack, 45, 1, 2, 3},     {kAttack, 53, 1, 3, 5},
  };
  EXPECT_EQ(launches(), expected);
  EXPECT_EQ(systems[0]->garrison, 76);
  EXPECT_EQ(systems[1]->garrison, 50);
  EXPECT_EQ(players[1]->intel[2].pendingTurns, 4);
  EXPECT_EQ(players[1]->intel[3].pendingTurns, 6);
}

TEST_F(ComputerTest, PlayerWithoutSystemsDrawsAndOrdersNothing) {
  fogOfWar = 1;
  gameTurn = 1;
  addPlayers(0, 2);
  addSystem(0, 0, 1, 300);
  addSystem(4, 4, 0, 5);
  finishGalaxy();
  players[2]->baseSystem = 0;

  playTurn(2, 7);

  EXPECT_EQ(randomState(), stateAfter(7, 0));
  EXPECT_EQ(fleetHead, nullptr);
  EXPECT_EQ(players[2]->baseReviewTimer, 0);
}

TEST_F(ComputerTest, LostBaseIsReviewedAtOnceAndTheTimerStillRunsDown) {
  addPlayers(0, 2);
  addSystem(0, 0, 1, 20);
  addSystem(0, 5, 0, 5);
  addSystem(3, 3, 2, 60);
  finishGalaxy();
  players[1]->baseSystem = 2;
  players[1]->baseReviewTimer = 3;

  playTurn(1, 7);

  EXPECT_EQ(players[1]->baseSystem, 0);
  EXPECT_EQ(players[1]->baseReviewTimer, 2);
  EXPECT_EQ(randomState(), stateAfter(7, 0));  // no timer draw, nothing to spare or strike
}

// The cheapest target is too strong for the base, or its route is known to
// hold a black hole: every pass picks it again, and the weak system next to
// it is left alone. The only draw is the base's own gathering draw.
TEST_F(ComputerTest, BlockedBestTargetStopsAllAttacks) {
  for (const bool unsafe : {false, true}) {
    SCOPED_TRACE(unsafe ? "unsafe route" : "too strong");
    SetUp();
    gameTurn = 3;
    addPlayers(0, 1);
    addSystem(0, 0, 1, 300, 5);                  // available 300 - 45 = 255
    addSystem(0, 4, 0, unsafe ? 10 : 110, 200);  // needs 40, or 275
    addSystem(0, 8, 0, 10, 1);
    finishGalaxy();
    players[1]->baseSystem = 0;
    players[1]->baseReviewTimer = 5;
    if (unsafe) players[1]->intel[0].routeSafe[1] = 0;

    playTurn(1, 7);

    EXPECT_EQ(fleetHead, nullptr);
    EXPECT_EQ(randomState(), stateAfter(7, 1));
    EXPECT_EQ(players[1]->intel[1].pendingTurns, 0);
  }
}

// Old information: each target gets one reconnaissance ship and waits for
// travel time + 1 turns; no attack, no draw for it.
TEST_F(ComputerTest, StaleTargetsGetOneReconnaissanceShipEach) {
  fogOfWar = 1;
  gameTurn = 5;
  addPlayers(0, 1);
  addSystem(0, 0, 1, 300, 5);
  addSystem(0, 2, 0, 10);
  addSystem(0, 9, 0, 10);
  finishGalaxy();
  players[1]->baseSystem = 0;
  players[1]->baseReviewTimer = 5;

  playTurn(1, 7);

  const std::vector<Launch> expected = {{kRecon, 1, 0, 1, 2}, {kRecon, 1, 0, 2, 9}};
  EXPECT_EQ(launches(), expected);
  EXPECT_EQ(players[1]->intel[1].pendingTurns, 3);
  EXPECT_EQ(players[1]->intel[2].pendingTurns, 10);
  EXPECT_EQ(randomState(), stateAfter(7, 2));  // gathering, sweep size
}

// Game turn 8 sweeps. Two of the five foreign systems lie behind known black
// holes: the three others get a ship each, nearest first, and the ships left
// over all go to system 0.
TEST_F(ComputerTest, SweepSendsWhatCannotGoSafelyToSystemZero) {
  fogOfWar = 1;
  gameTurn = 8;
  addPlayers(0, 1);
  addSystem(9, 9, 0, 10);     // 0: unsafe, but the fallback
  addSystem(0, 0, 1, 50, 5);  // 1: the base, nothing to strike with
  addSystem(0, 6, 0, 10);     // 2
  addSystem(0, 2, 0, 10);     // 3
  addSystem(0, 4, 0, 10);     // 4: unsafe
  addSystem(3, 0, 0, 10);     // 5
  finishGalaxy();
  players[1]->baseSystem = 1;
  players[1]->baseReviewTimer = 5;
  players[1]->intel[1].routeSafe[0] = 0;
  players[1]->intel[1].routeSafe[4] = 0;

  playTurn(1, 7);

  std::vector<int16_t> destinations;
  for (const Launch& l : launches()) destinations.push_back(l.destination);
  EXPECT_EQ(destinations, (std::vector<int16_t>{3, 5, 2, 0, 0}));
}

}  // namespace
}  // namespace qmx
