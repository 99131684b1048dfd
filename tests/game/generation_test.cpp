// A new galaxy: the travel-time rule, the choosing steps and the order of
// their draws, and the records a new game starts with.
#include "game/generation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/fixture.h"
#include "game/random.h"
#include "game/state.h"

namespace qmx {
namespace {

// Works on the global game state directly, without the SmallGame fixture, because these tests
// create the galaxy through the code under test.
class GenerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetGameState();
    testing::startGameScreen();
  }
  void TearDown() override { resetGameState(); }

  static void settings(int systemsWanted, int holes, int playersWanted, int humans, int speed, int fog) {
    systemCount = static_cast<int16_t>(systemsWanted);
    blackHoleCount = static_cast<int16_t>(holes);
    playerCount = static_cast<int16_t>(playersWanted);
    humanCount = static_cast<int16_t>(humans);
    shipSpeed = static_cast<int16_t>(speed);
    fogOfWar = static_cast<int16_t>(fog);
  }

  // Creates the record only on first use, so a test can move the same two systems about. In a
  // system, x is the row and y the column.
  static void placeSystem(int index, int row, int column) {
    if (systems[index] == nullptr) systems[index] = new StarSystem{};
    systems[index]->x = static_cast<int16_t>(row);
    systems[index]->y = static_cast<int16_t>(column);
  }

  // The first seed whose next `count` draws satisfy `wanted`.
  static uint32_t seedWhere(int count, const std::function<bool(const int*)>& wanted) {
    // Has no upper limit, so `wanted` must be satisfiable, and `count` may be at most 8, the size
    // of the array. The generator is left after the draws tried; callers seed it again before the
    // run they test.
    for (uint32_t seed = 0;; ++seed) {
      randomSeed(seed);
      int draws[8];
      for (int i = 0; i < count; ++i) draws[i] = randomDraw();
      if (wanted(draws)) return seed;
    }
  }

  // The state a run must end in if it took exactly `draws` draws from `seed`; this is how the
  // tests count draws.
  static uint32_t stateAfter(uint32_t seed, int draws) {
    randomSeed(seed);
    for (int i = 0; i < draws; ++i) randomDraw();
    return randomState();
  }
};

// The distance is cut to a whole number first, then divided by the speed and rounded up. From
// (0,0) to (17,18) it is 24.76, so 24 turns at speed 1; 5 apart at speed 2 gives 2.5, so 3.
TEST_F(GenerationTest, TravelTimeExamples) {
  struct Case {
    int fromRow, fromColumn, toRow, toColumn, speed, turns;
  };
  const Case cases[] = {
      {0, 0, 3, 4, 2, 3},                          // 5 apart
      {0, 0, 1, 1, 1, 1},                          // whole part of 1.41
      {0, 0, 0, 7, 4, 2},                          // 7 apart, rounded up
      {0, 0, 17, 18, 1, 24},                       // the farthest pair on the map
      {5, 2, 5, 11, 3, 3},                         // same row, 9 apart
      {5, 2, 5, 11, 2, 5},   {12, 4, 3, 4, 1, 9},  // same column
      {6, 6, 6, 6, 1, 0},                          // a system to itself
  };
  for (const Case& c : cases) {
    shipSpeed = static_cast<int16_t>(c.speed);
    placeSystem(0, c.fromRow, c.fromColumn);
    placeSystem(1, c.toRow, c.toColumn);
    EXPECT_EQ(TravelTime(0, 1), c.turns) << c.fromRow << "," << c.fromColumn << " to " << c.toRow << "," << c.toColumn
                                         << " at speed " << c.speed;
    // The time must be the same both ways.
    EXPECT_EQ(TravelTime(1, 0), c.turns);
  }
}

// With 8 systems for 4 players, 8 is not above 2 * 4, so the homes are simply 0 to 3. With 3
// players 8 is above 6, and each home is a draw modulo 8. Entry 0 of the array belongs to no
// player, so homes start at 1.
TEST_F(GenerationTest, HomesAreDrawnOnlyWhenSystemsOutnumberTwicePlayers) {
  int16_t homes[kPlayerSlots] = {};
  settings(8, 0, 4, 1, 1, 0);
  randomSeed(77);
  EMhomes(homes);
  EXPECT_EQ(randomState(), 77u) << "no draw with 8 systems for 4 players";
  EXPECT_EQ((std::vector<int>{homes[1], homes[2], homes[3], homes[4]}), (std::vector<int>{0, 1, 2, 3}));

  // Three players: a home equal to an earlier one is drawn again.
  settings(8, 0, 3, 1, 1, 0);
  // Looks for a seed where the third draw repeats the first home and the fourth is new. The homes
  // are then draws 0, 1 and 3, and four draws are used for three players.
  const uint32_t seed = seedWhere(4, [](const int* d) {
    return d[0] % 8 != d[1] % 8 && d[2] % 8 == d[0] % 8 && d[3] % 8 != d[0] % 8 && d[3] % 8 != d[1] % 8;
  });
  randomSeed(seed);
  int draws[4];
  // Records the draws, then seeds again so that EMhomes meets the same ones.
  for (int& d : draws) d = randomDraw();
  randomSeed(seed);
  EMhomes(homes);
  EXPECT_EQ((std::vector<int>{homes[1], homes[2], homes[3]}),
            (std::vector<int>{draws[0] % 8, draws[1] % 8, draws[3] % 8}));
  EXPECT_EQ(randomState(), stateAfter(seed, 4));
}

// Each cell takes two draws, the row modulo 18 and then the column modulo 19. Two cells that share
// only a row therefore need four draws in all.
TEST_F(GenerationTest, CellIsRejectedOnlyWhenRowAndColumnBothRepeat) {
  settings(2, 0, 2, 1, 1, 0);
  MapCell cells[2];

  const uint32_t sameRow = seedWhere(4, [](const int* d) { return d[0] % 18 == d[2] % 18 && d[1] % 19 != d[3] % 19; });
  randomSeed(sameRow);
  EMplaces(cells);
  EXPECT_EQ(cells[1].row, cells[0].row);
  EXPECT_EQ(randomState(), stateAfter(sameRow, 4)) << "a shared row is no clash";

  // Here draws 2 and 3 repeat the first cell exactly. Both coordinates are drawn anew, so the
  // second cell comes from draws 4 and 5.
  const uint32_t sameCell = seedWhere(4, [](const int* d) { return d[0] % 18 == d[2] % 18 && d[1] % 19 == d[3] % 19; });
  randomSeed(sameCell);
  int draws[6];
  for (int& d : draws) d = randomDraw();
  randomSeed(sameCell);
  EMplaces(cells);
  EXPECT_EQ(cells[1].row, draws[4] % 18);
  EXPECT_EQ(cells[1].column, draws[5] % 19);
}

// Systems, black holes and the generator's state after a fixed seed; the
// draws come in the order names, cells, homes, production and garrison of
// each system, home garrisons.
TEST_F(GenerationTest, FixedSeedGivesThePinnedGalaxy) {
  // Ten systems for three players is above twice the players, so homes are drawn: player 1 gets
  // Mizan, index 4, rather than the first system.
  settings(10, 3, 3, 1, 2, 0);
  randomSeed(1994);
  EMbegin();
  std::string summary;
  char line[80];
  for (int i = 0; i < systemCount; ++i) {
    const StarSystem& s = *systems[i];
    std::snprintf(line, sizeof line, "%s %d,%d p%d g%d o%d m%d\n", s.name, s.x, s.y, s.production, s.garrison, s.owner,
                  s.meanTravel);
    summary += line;
  }
  for (int k = 0; k < blackHoleCount; ++k) {
    std::snprintf(line, sizeof line, "hole %d,%d\n", blackHoles[k]->x, blackHoles[k]->y);
    summary += line;
  }
  // The final state is part of the summary, so that an extra or missing draw at the very end shows
  // too, though no system or black hole differs.
  std::snprintf(line, sizeof line, "state %u\n", randomState());
  summary += line;
  EXPECT_EQ(summary,
            "Alioth 0,8 p5 g57 o2 m3\n"
            "Becrux 6,14 p5 g66 o3 m3\n"
            "Deneb 6,17 p2 g2 o0 m3\n"
            "Kochab 11,13 p10 g7 o0 m3\n"
            "Mizan 9,16 p5 g66 o1 m3\n"
            "Phecda 3,3 p9 g6 o0 m5\n"
            "Saiph 2,6 p6 g14 o0 m4\n"
            "Sol 2,14 p3 g16 o0 m3\n"
            "Suhail 4,10 p8 g18 o0 m3\n"
            "Vega 16,18 p1 g16 o0 m6\n"
            "hole 13,3\n"
            "hole 11,11\n"
            "hole 17,15\n"
            "state 4226031472\n");
  // Owner and home must point at each other. Humans take the first slots, so with one human only
  // player 1 is marked.
  for (int p = 1; p <= playerCount; ++p) {
    const Player& player = *players[p];
    EXPECT_EQ(systems[player.homeSystem]->owner, p);
    EXPECT_EQ(systems[player.homeSystem]->ownerFlag, 1);
    EXPECT_EQ(player.baseSystem, player.homeSystem);
    EXPECT_EQ(player.isHuman, p == 1 ? 1 : 0);
    EXPECT_STREQ(player.name, playerNames[p]);
  }
  // Slot 0 is the Neutral player, who has a record but no home.
  EXPECT_EQ(players[0]->homeSystem, -1);
  EXPECT_EQ(players[0]->colour, 11);
}

// The system's own travel time of 0 is in the sum and the system itself in the divisor. If the
// other six times sum to 40, the mean is 40 / 7 = 5, where dividing by 6 would give 6.
TEST_F(GenerationTest, MeanTravelDividesByAllSystemsSelfIncluded) {
  settings(7, 0, 2, 0, 1, 0);
  randomSeed(5);
  EMbegin();
  for (int i = 0; i < systemCount; ++i) {
    const StarSystem& s = *systems[i];
    EXPECT_EQ(s.travelTime[i], 0);
    int sum = 0;
    for (int j = 0; j < systemCount; ++j) {
      EXPECT_EQ(s.travelTime[j], TravelTime(i, j));
      sum += s.travelTime[j];
    }
    EXPECT_EQ(s.meanTravel, sum / 7);
    // Entries past the last system stay 0.
    for (int j = 7; j < kMaxSystems; ++j) EXPECT_EQ(s.travelTime[j], 0);
  }
  EXPECT_EQ(blackHoles[0], nullptr) << "no black hole record with a count of 0";
}

// With fog on, a player starts without knowledge even of his own home: owner, production and
// garrison are -1 and the colour is 11. The loop starts at 0 because the Neutral player keeps
// intel too.
TEST_F(GenerationTest, IntelAtTurnZeroWithFogOnAndOff) {
  for (int fog : {0, 1}) {
    resetGameState();
    settings(7, 2, 3, 2, 3, fog);
    randomSeed(31);
    EMbegin();
    for (int p = 0; p <= playerCount; ++p) {
      for (int j = 0; j < kMaxSystems; ++j) {
        const SystemIntel& known = players[p]->intel[j];
        if (j >= systemCount) {
          const SystemIntel unused{};
          // Records past the last system must equal an untouched one byte for byte.
          EXPECT_EQ(std::memcmp(&known, &unused, sizeof known), 0);
          continue;
        }
        const StarSystem& s = *systems[j];
        EXPECT_EQ(known.system, j);
        EXPECT_EQ(known.targetCost, -1);
        EXPECT_EQ(known.knownOwner, fog ? -1 : s.owner) << "fog " << fog;
        EXPECT_EQ(known.knownColour, fog ? 11 : playerColours[s.owner]);
        EXPECT_EQ(known.knownProduction, fog ? -1 : s.production);
        EXPECT_EQ(known.knownGarrison, fog ? -1 : s.garrison);
        // Routes count as safe at the start, but only to the 7 systems that exist.
        for (int k = 0; k < kMaxSystems; ++k) EXPECT_EQ(known.routeSafe[k], k < 7 ? 1 : 0);
      }
    }
  }
}

// Five systems are not more than twice five players, so player i + 1 gets system i without a draw.
// Every system is a home, which shows the home values: production 5 and a garrison of 50 to 74.
TEST_F(GenerationTest, AsManySystemsAsPlayersLeavesNoneNeutral) {
  settings(5, 0, 5, 5, 1, 0);
  randomSeed(8);
  EMbegin();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(systems[i]->owner, i + 1);
    EXPECT_EQ(systems[i]->production, 5);
    EXPECT_GE(systems[i]->garrison, 50);
    EXPECT_LE(systems[i]->garrison, 74);
  }
}

}  // namespace
}  // namespace qmx
