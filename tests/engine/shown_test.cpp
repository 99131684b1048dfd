// Who sees the events of the turn engine: a revolt, a black-hole loss and a
// combat are shown (each with its tone) when their player is human or fog of
// war is off, and pass silently otherwise, also when the other side is human.
#include <vector>

#include "engine/fixture.h"
#include "engine/movement.h"
#include "engine/revolts.h"

namespace qmx::testing {
namespace {

class EventsShownTest : public SmallGame {};

TEST_F(EventsShownTest, ToAHumanPlayerOrToAllWithoutFog) {
  struct Case {
    const char* name;
    int16_t player;  // 1 is human, 2 a computer
    int16_t fog;
    bool shown;
  } const cases[] = {
      {"human, fog of war", 1, 1, true},
      {"computer against a human, fog of war", 2, 1, false},
      {"computer, no fog of war", 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    fogOfWar = c.fog;
    addPlayers(1, 1);
    StarSystem* source = addSystem(0, 0, c.player, 21);
    addSystem(0, 4, static_cast<int16_t>(3 - c.player), 0);
    finishGalaxy();
    addBlackHole(0, 2);
    Fleet* lost = launch(c.player, kAttack, 20, 0, 1);
    lost->turnsLeft = lost->turnsTotal - 2;  // standing on the black hole
    launch(c.player, kRecon, 1, 0, 1)->turnsLeft = 0;
    ASSERT_EQ(source->garrison, 0);
    randomSeed(seedGiving({0}, 10000));  // the source revolts
    machine->clearTones();

    RevoltCheck();
    BlackHoleCheck();
    FleetAdvance();

    // Every event happened, shown or not.
    EXPECT_EQ(source->owner, 0);
    EXPECT_EQ(systems[1]->owner, c.player);
    EXPECT_EQ(fleetHead, nullptr);
    std::vector<int> tones;
    for (const pc::Tone& tone : machine->tones()) tones.push_back(tone.hz);
    EXPECT_EQ(tones, c.shown ? (std::vector<int>{100, 100, 2000}) : std::vector<int>{});
  }
}

}  // namespace
}  // namespace qmx::testing
