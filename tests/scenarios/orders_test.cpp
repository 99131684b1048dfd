// A human player's orders, given through the menu bar and the map picker,
// as they reach the game state: fleets, garrisons, deployments and the base.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenarios/harness.h"

namespace qmx {
namespace {

using scenario::markerMoves;
using scenario::Outcome;
using scenario::play;

// Where things stand at the first menu of the default game.
struct FirstTurn {
  int home = -1;
  int target = -1;       // the first neutral system
  int garrison = 0;      // of the home system
  std::string toTarget;  // marker keys from home to target
  std::string toHome;
};

FirstTurn lookAtFirstTurn() {
  play({.keys = scenario::kToFirstMenu});
  FirstTurn turn;
  turn.home = players[1]->baseSystem;
  for (int i = 0; i < systemCount && turn.target < 0; ++i) {
    if (systems[i]->owner == 0) turn.target = i;
  }
  const StarSystem& home = *systems[turn.home];
  const StarSystem& target = *systems[turn.target];
  turn.garrison = home.garrison;
  turn.toTarget = markerMoves(home.x, home.y, target.x, target.y);
  turn.toHome = markerMoves(target.x, target.y, home.x, home.y);
  return turn;
}

std::vector<const Fleet*> fleets() {
  std::vector<const Fleet*> all;
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) all.push_back(fleet);
  return all;
}

int buzzes(const Outcome& run) { return run.countTones(100, 100); }

// One turn's orders given one after another; each step's keys follow all
// earlier ones, and the state is checked at the menu after it.
TEST(Orders, ReconDeployCancelAttackAndARefusedBase) {
  const FirstTurn turn = lookAtFirstTurn();
  const int home = turn.home;
  const int target = turn.target;
  struct Step {
    const char* what;
    std::string keys;
    std::function<void(const Outcome&)> check;
  };
  const Step steps[] = {
      {"recon", "r{Enter}" + turn.toTarget + "{Enter}",
       [&](const Outcome&) {
         ASSERT_EQ(fleets().size(), 1u);
         const Fleet& recon = *fleetHead;
         EXPECT_EQ(recon.kind, kRecon);
         EXPECT_EQ(recon.player, 1);
         EXPECT_EQ(recon.ships, 1);
         EXPECT_EQ(recon.origin, home);
         EXPECT_EQ(recon.destination, target);
         EXPECT_EQ(systems[home]->garrison, turn.garrison - 1);
       }},
      {"deploy", "d{Enter}7{Enter}" + turn.toTarget + "{Enter}",
       [&](const Outcome&) {
         EXPECT_EQ(systems[home]->deployTarget, target);
         EXPECT_EQ(systems[home]->deployCount, 7);
         EXPECT_EQ(fleets().size(), 1u);  // the ships leave at the start of the next turn
         EXPECT_EQ(systems[home]->garrison, turn.garrison - 1);
       }},
      {"deploy 0", "d{Enter}0{Enter}",
       [&](const Outcome& run) {
         EXPECT_EQ(systems[home]->deployTarget, -1);
         EXPECT_EQ(buzzes(run), 0);
       }},
      {"attack", "a{Enter}40{Enter}" + turn.toTarget + "{Enter}",
       [&](const Outcome& run) {
         EXPECT_GE(run.findWait("Number of ships to launch [0-" + std::to_string(turn.garrison - 1) + "]: "), 0);
         ASSERT_EQ(fleets().size(), 2u);
         const Fleet& attack = *fleetTail;
         EXPECT_EQ(attack.kind, kAttack);
         EXPECT_EQ(attack.ships, 40);
         EXPECT_EQ(attack.origin, home);
         EXPECT_EQ(attack.destination, target);
         EXPECT_EQ(systems[home]->garrison, turn.garrison - 41);
       }},
      {"base on a neutral system", "b" + turn.toTarget + "{Enter}",
       [&](const Outcome& run) {
         EXPECT_EQ(players[1]->baseSystem, home);
         EXPECT_EQ(buzzes(run), 1);
       }},
  };
  std::string keys = scenario::kToFirstMenu;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    keys += step.keys;
    const Outcome run = play({.keys = keys});
    ASSERT_TRUE(run.atMenu()) << run.stopMessage;
    step.check(run);
  }
}

// The attack of 40 ships takes the neutral target; the base moves there,
// and the next pick starts on it: a recon ship sent from the base's cell to
// home leaves from the new base.
TEST(Orders, BaseMovesToAConqueredSystemAndPicksStartThere) {
  const FirstTurn turn = lookAtFirstTurn();
  bool moved = false;
  int turnsPlayed = 0;
  auto playOn = [&](scenario::ScenarioMachine& machine) -> std::string {
    if (moved) return "";
    const bool handOver = machine.screenLines()[23].find("Player 1, press a key to go ahead") != std::string::npos;
    if (!handOver) return "t";  // the menu's Turn, or any key for a box
    if (systems[turn.target]->owner != 1) return ++turnsPlayed > 30 ? "" : "{Enter}";
    moved = true;
    return "{Enter}b" + turn.toTarget + "{Enter}r{Enter}" + turn.toHome + "{Enter}";
  };
  const Outcome run =
      play({.keys = scenario::kToFirstMenu + "a{Enter}40{Enter}" + turn.toTarget + "{Enter}t", .onWait = playOn});
  ASSERT_TRUE(moved) << "the attack did not take the target";
  ASSERT_TRUE(run.stoppedAtKeyWait());
  EXPECT_EQ(players[1]->baseSystem, turn.target);
  ASSERT_NE(fleetTail, nullptr);
  EXPECT_EQ(fleetTail->kind, kRecon);
  EXPECT_EQ(fleetTail->origin, turn.target);
  EXPECT_EQ(fleetTail->destination, turn.home);
  EXPECT_EQ(run.countTones(100, 100), 0);
}

}  // namespace
}  // namespace qmx
