/*
 * Checks which systems RevoltCheck tests for the current player and what a revolt changes. Seeds
 * are chosen so that the first draw is known, and the generator's state afterwards tells how many
 * systems were tested. A revolt must reach both the system's record and its former owner's intel.
 */
#include "engine/revolts.h"

#include "engine/fixture.h"

namespace qmx::testing {
namespace {

// Player 1 holds system 0 (his home) and system 1 (conquered, with a
// standing deployment); player 2 holds system 2.
class RevoltTest : public SmallGame {
 protected:
  void SetUp() override {
    SmallGame::SetUp();
    addPlayers(1, 1);
    addSystem(0, 0, 1, 0)->ownerFlag = 1;
    conquered = addSystem(0, 3, 1, 0, 7);
    conquered->deployTarget = 0;
    conquered->deployCount = 4;
    addSystem(5, 5, 2, 0);
    addSystem(9, 9, 0, 0);
    finishGalaxy();
    currentPlayer = 1;
  }

  StarSystem* conquered = nullptr;
};

// The rows pin the highest draw that still revolts: 2500 with no ships, 1 with 49, and 0 from 50
// ships up, so even 500 ships can lose a system.
TEST_F(RevoltTest, RevoltWhenTheDrawIsAtMostTheChance) {
  struct Case {
    int16_t garrison;
    int draw;  // modulo 10000
    bool revolts;
  } const cases[] = {
      {0, 2500, true}, {0, 2501, false}, {49, 1, true}, {49, 2, false}, {50, 0, true}, {50, 1, false}, {500, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.garrison << " ships, draw " << c.draw);
    // Undoes what a revolt in an earlier row changed; the second finishGalaxy does the same for
    // the intel.
    conquered->owner = 1;
    conquered->garrison = c.garrison;
    conquered->deployTarget = 0;
    finishGalaxy();
    const uint32_t seed = seedGiving({c.draw}, 10000);
    randomSeed(seed);

    RevoltCheck();

    // Only the conquered system is tested: one draw.
    EXPECT_EQ(randomState(), stateAfter(seed, 1));
    EXPECT_EQ(conquered->owner, c.revolts ? 0 : 1);
    EXPECT_EQ(conquered->deployTarget, c.revolts ? -1 : 0);
    EXPECT_EQ(conquered->garrison, c.garrison);
    EXPECT_EQ(conquered->deployCount, 4);
    const SystemIntel& known = players[1]->intel[1];
    EXPECT_EQ(known.knownOwner, c.revolts ? 0 : 1);
    EXPECT_EQ(known.knownColour, c.revolts ? kUnknownColour : playerColours[1]);
    EXPECT_EQ(known.knownGarrison, c.revolts ? -1 : c.garrison);
    EXPECT_EQ(players[2]->intel[1].knownOwner, 1);  // nobody else's intel changes
  }
}

// The home is exempt through ownerFlag, not through its index or owner.
TEST_F(RevoltTest, ConqueredHomeSystemIsTestedAgain) {
  systems[0]->ownerFlag = 0;
  const uint32_t seed = 1;
  randomSeed(seed);
  RevoltCheck();
  EXPECT_EQ(randomState(), stateAfter(seed, 2));  // one draw each, in index order
}

}  // namespace
}  // namespace qmx::testing
