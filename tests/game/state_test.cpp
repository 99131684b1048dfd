// The fleet list and the release of a game.
#include "game/state.h"

#include <gtest/gtest.h>

#include <vector>

namespace qmx {
namespace {

// Checks the doubly linked list of fleets, the release of a whole game by EMend, and the limits of
// clamp16. The list lives in the globals fleetHead and fleetTail, so the fixture empties the game
// before and after each test. Most list tests build fleets with addFleets and read them back with
// shipsInOrder, which walks the links both ways.
class FleetListTest : public ::testing::Test {
 protected:
  void SetUp() override { resetGameState(); }
  void TearDown() override { resetGameState(); }

  // Fleets numbered by their ships, so that the list order is easy to read.
  static std::vector<Fleet*> addFleets(int count) {
    std::vector<Fleet*> added;
    for (int i = 1; i <= count; ++i) {
      added.push_back(FleetAdd());
      added.back()->ships = static_cast<int16_t>(i);
    }
    return added;
  }

  // Ships of the fleets from head to tail, checked against the walk from
  // tail to head.
  static std::vector<int> shipsInOrder() {
    std::vector<int> forward;
    for (const Fleet* f = fleetHead; f != nullptr; f = f->next) forward.push_back(f->ships);
    std::vector<int> backward;
    for (const Fleet* f = fleetTail; f != nullptr; f = f->prev) {
      backward.insert(backward.begin(), f->ships);
    }
    // A deletion that mends only next or only prev shows up here, even when the forward order
    // looks right.
    EXPECT_EQ(forward, backward);
    return forward;
  }
};

TEST_F(FleetListTest, FirstFleetIsHeadAndTailAndZeroFilled) {
  Fleet* fleet = FleetAdd();
  EXPECT_EQ(fleetHead, fleet);
  EXPECT_EQ(fleetTail, fleet);
  EXPECT_EQ(fleet->next, nullptr);
  EXPECT_EQ(fleet->prev, nullptr);
  EXPECT_EQ(fleet->turnsTotal, 0);
  // An element far into an array, to show that the zero filling reaches beyond the leading fields.
  EXPECT_EQ(fleet->pathX[29], 0);
}

TEST_F(FleetListTest, DeletingFirstMiddleLastAndOnly) {
  struct Case {
    int deleted;  // position in a list of three
    std::vector<int> left;
  };
  // Ships are position + 1, so deleting position 1 takes out the fleet with 2 ships and leaves 1
  // and 3.
  for (const Case& c : {Case{0, {2, 3}}, Case{1, {1, 3}}, Case{2, {1, 2}}}) {
    resetGameState();
    std::vector<Fleet*> fleets = addFleets(3);
    FleetDelete(fleets[c.deleted]);
    EXPECT_EQ(shipsInOrder(), c.left) << "deleted " << c.deleted;
  }
  resetGameState();
  FleetDelete(addFleets(1)[0]);
  EXPECT_EQ(fleetHead, nullptr);
  EXPECT_EQ(fleetTail, nullptr);
}

TEST_F(FleetListTest, DeletingWhileWalkingVisitsEveryFleetOnce) {
  addFleets(6);
  std::vector<int> visited;
  for (Fleet* fleet = fleetHead; fleet != nullptr;) {
    // The successor has to be read before the deletion, after which the fleet may no longer be
    // used.
    Fleet* next = fleet->next;
    visited.push_back(fleet->ships);
    // Deletes 1, 3, 5 and 6: the head, a middle fleet, and two neighbours at the end, where the
    // saved successor is itself deleted next.
    if (fleet->ships % 2 == 1 || fleet->ships == 6) FleetDelete(fleet);
    fleet = next;
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(shipsInOrder(), (std::vector<int>{2, 4}));
}

TEST_F(FleetListTest, EMendReleasesTheGameButKeepsBlackHolesAndIsRepeatable) {
  systemCount = 2;
  playerCount = 1;
  blackHoleCount = 1;
  systems[0] = new StarSystem{};
  systems[1] = new StarSystem{};
  // Player slots run from 0 to playerCount, with Neutral in slot 0, so one player needs two
  // entries.
  players[0] = new Player{};
  players[1] = new Player{};
  BlackHole* hole = new BlackHole{4, 5};
  blackHoles[0] = hole;
  addFleets(2);

  EMend();
  // The second call meets null pointers and an empty list and must leave them so.
  EMend();
  for (const StarSystem* system : systems) EXPECT_EQ(system, nullptr);
  for (const Player* player : players) EXPECT_EQ(player, nullptr);
  EXPECT_EQ(fleetHead, nullptr);
  EXPECT_EQ(fleetTail, nullptr);
  EXPECT_EQ(blackHoles[0], hole);
  EXPECT_EQ(blackHoleCount, 1);
}

TEST(Clamp16Test, StopsAtTheEndsOfSixteenBits) {
  EXPECT_EQ(clamp16(32767L + 5), 32767);
  EXPECT_EQ(clamp16(-32768L - 5), -32768);
  EXPECT_EQ(clamp16(-7), -7);
}

}  // namespace
}  // namespace qmx
