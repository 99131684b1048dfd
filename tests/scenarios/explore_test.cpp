/*
 * Plays games under forty clock values, from which the random seed is taken, with two different
 * setups, and prints how each run ended and what its key waits showed. Nothing is asserted about
 * the results.
 */
#include "scenarios/harness.h"
#include <iostream>
namespace qmx {
TEST(Explore, Seeds) {
  for (long clock = 1; clock <= 40; ++clock) {
    // The 3001st request gets an empty string, so a game still going then stops with status -1.
    int calls = 0;
    scenario::Run run = scenario::play({.keys = "{Enter}{Enter}{Enter}{Enter}{Enter}0{Enter}3{Enter}", .clock = clock,
      .onWait = [&] { return ++calls > 3000 ? std::string() : std::string("{Enter}"); }});
    // A message still on the screen at a second key wait counts twice.
    std::cout << "clock " << clock << " status " << run.status << " waits " << run.waits().size()
      << " combat " << run.countWaits("wins combat.") << " bh " << run.countWaits("black hole!") << " revolt " << run.countWaits("revolts against")
      << " sorry " << run.countWaits("Sorry,") << " congr " << run.countWaits("Congratulations") << "\n";
  }
  for (long clock = 1; clock <= 40; ++clock) {
    int calls = 0;
    scenario::Run run = scenario::play({.keys = "{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}2{Enter}{Enter}", .clock = clock,
      .onWait = [&] { return ++calls > 3000 ? std::string() : std::string("t"); }});
    // findWait gives an index, not a count: -1 means the text never showed.
    std::cout << "H clock " << clock << " status " << run.status << " waits " << run.waits().size()
      << " combat " << run.countWaits("wins combat.") << " sorry1 " << run.findWait("Sorry, Player 1") << " congr " << run.findWait("Congratulations") << "\n";
  }
}
}
