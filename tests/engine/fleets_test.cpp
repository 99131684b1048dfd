/*
 * Checks what FleetLaunch does on success and on refusal. Each test builds a small galaxy,
 * launches from it, then reads the global state the launch shares with its caller: the fleet list,
 * the garrisons and the route stored in the fleet. The return value is the travel time in turns,
 * so 0 can stand for a refusal.
 */
#include <utility>
#include <vector>

#include "engine/fixture.h"

namespace qmx::testing {
namespace {

using Cell = std::pair<int, int>;  // row, column

class FleetLaunchTest : public SmallGame {};

struct RouteCase {
  const char* name;
  Cell from, to;
  int speed;
  int turns;
  std::vector<std::pair<int, Cell>> cells;  // route index -> cell
};

// Cell i lies i/turns of the way along the line, with row and column each cut to the whole number
// below. In the worked example, cell 1 is row 2 + 5/3 = 3.67, so 3, and column 3 - 2/3 = 2.33, so
// 2.
TEST_F(FleetLaunchTest, RoutesFollowTheFloorOfTheStraightLine) {
  const RouteCase cases[] = {
      {"worked example", {2, 3}, {7, 1}, 2, 3, {{0, {2, 3}}, {1, {3, 2}}, {2, {5, 1}}, {3, {7, 1}}}},
      {"long diagonal", {16, 0}, {1, 13}, 1, 19, {{0, {16, 0}}, {18, {1, 12}}, {19, {1, 13}}}},
      {"one turn", {4, 4}, {5, 5}, 1, 1, {{0, {4, 4}}, {1, {5, 5}}}},
      {"horizontal",
       {6, 18},
       {6, 0},
       4,
       5,
       {{0, {6, 18}}, {1, {6, 14}}, {2, {6, 10}}, {3, {6, 7}}, {4, {6, 3}}, {5, {6, 0}}}},
      {"vertical",
       {0, 9},
       {17, 9},
       3,
       6,
       {{0, {0, 9}}, {1, {2, 9}}, {2, {5, 9}}, {3, {8, 9}}, {4, {11, 9}}, {5, {14, 9}}, {6, {17, 9}}}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row adds its own two systems, which the launch below addresses as 0 and 1.
    resetGameState();
    shipSpeed = static_cast<int16_t>(c.speed);
    addPlayers(1, 1);
    addSystem(c.from.first, c.from.second, 1, 100);
    addSystem(c.to.first, c.to.second, 0, 5);
    finishGalaxy();

    currentPlayer = 1;
    ASSERT_EQ(FleetLaunch(kAttack, 30, 0, 1), c.turns);
    const Fleet* fleet = fleetTail;
    EXPECT_EQ(fleet->turnsTotal, c.turns);
    EXPECT_EQ(fleet->turnsLeft, c.turns);
    for (const auto& [i, cell] : c.cells) {
      EXPECT_EQ(Cell(fleet->pathX[i], fleet->pathY[i]), cell) << "cell " << i;
    }
    // A route has turns + 1 cells, start and target included; the rest of the array must stay
    // zero.
    for (int i = c.turns + 1; i < kRouteCells; ++i) {
      EXPECT_EQ(Cell(fleet->pathX[i], fleet->pathY[i]), Cell(0, 0)) << "cell " << i;
    }
  }
}

TEST_F(FleetLaunchTest, LaunchTakesTheShipsAndAppendsTheFleet) {
  addPlayers(1, 1);
  addSystem(0, 0, 1, 12);
  addSystem(3, 4, 0, 5);
  addSystem(0, 7, 2, 9);
  finishGalaxy();

  Fleet* first = launch(2, kRecon, 1, 2, 0);
  Fleet* second = launch(1, kDeployment, 12, 0, 1);  // the whole garrison
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  EXPECT_EQ(fleetList(), (std::vector<const Fleet*>{first, second}));
  EXPECT_EQ(systems[0]->garrison, 0);
  EXPECT_EQ(systems[2]->garrison, 8);
  EXPECT_EQ(second->kind, kDeployment);
  EXPECT_EQ(second->player, 1);  // whoever's turn it is
  EXPECT_EQ(second->ships, 12);
  EXPECT_EQ(second->origin, 0);
  EXPECT_EQ(second->destination, 1);
  EXPECT_EQ(second->turnsTotal, 5);
  EXPECT_EQ(first->player, 2);
  EXPECT_EQ(first->turnsTotal, 7);
}

TEST_F(FleetLaunchTest, RefusalsChangeNothing) {
  addPlayers(1, 1);
  addSystem(0, 0, 1, 12);
  addSystem(3, 4, 0, 5);
  finishGalaxy();
  currentPlayer = 1;

  struct Refusal {
    const char* name;
    int16_t ships, to;
  } const refusals[] = {
      {"no ships", 0, 1},
      {"negative ships", -3, 1},
      {"more than the garrison", 13, 1},
      {"same system", 5, 0},
  };
  // The galaxy is not rebuilt between rows: a refusal must leave it as it was for the next one.
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(FleetLaunch(kAttack, r.ships, 0, r.to), 0);
    EXPECT_EQ(systems[0]->garrison, 12);
    EXPECT_EQ(fleetHead, nullptr);
  }
}

}  // namespace
}  // namespace qmx::testing
