// Whole games played to their end from the setup dialog: every event on
// the screen with its tone, the players going out, the winner.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scenarios/harness.h"

namespace qmx {
namespace {

using scenario::Outcome;
using scenario::play;

// Nobody at the keyboard: every box is answered with this key, up to a
// limit that a game which never ends runs into.
std::function<std::string(scenario::ScenarioMachine&)> pressEachTime(const char* key) {
  return [key, presses = 0](scenario::ScenarioMachine&) mutable { return ++presses > 3000 ? "" : key; };
}

bool shows(const scenario::ScenarioMachine::Wait& wait, const char* text) {
  return wait.screen.find(text) != std::string::npos;
}

// Three computer players, fog of war off: each combat, black-hole loss and
// revolt shows its box after its tone, each player who goes out and the
// winner are announced after the fanfare, and the program ends.
TEST(Endings, ComputersPlayToTheEndShowingEveryEvent) {
  const std::string setup = "{Enter}{Enter}{Enter}{Enter}{Enter}0{Enter}3{Enter}";
  const size_t setupWaits = 9;  // one for each key of the setup
  const Outcome run = play({.keys = setup, .clock = 16, .onWait = pressEachTime("{Enter}")});
  ASSERT_EQ(run.status, 0) << run.stopMessage;
  EXPECT_TRUE(run.screenBlank());
  EXPECT_TRUE(run.vectorsRestored());

  int combats = 0;
  int blackHoles = 0;
  int revolts = 0;
  int outs = 0;
  const auto& tones = run.machine->tones();
  for (size_t i = setupWaits; i < run.waits().size(); ++i) {
    const auto& wait = run.waits()[i];
    SCOPED_TRACE("wait " + std::to_string(i) + ":\n" + wait.screen);
    ASSERT_GT(wait.tonesBefore, 0u);
    const pc::Tone last = tones[wait.tonesBefore - 1];
    const bool fanfareEnded = last.hz == 1000 && last.ms == 1;
    if (shows(wait, "wins combat.")) {
      ++combats;
      EXPECT_TRUE(last.hz == 2000 && last.ms == 100);
    } else if (shows(wait, "ships lost in a black hole!")) {
      ++blackHoles;
      EXPECT_TRUE(last.hz == 100 && last.ms == 100);
    } else if (shows(wait, "revolts against")) {
      ++revolts;
      EXPECT_TRUE(last.hz == 100 && last.ms == 100);
    } else if (shows(wait, "you are out of the game! ")) {
      ++outs;
      EXPECT_TRUE(fanfareEnded);
    } else {
      EXPECT_EQ(i, run.waits().size() - 1) << "a wait for no event";
      EXPECT_TRUE(shows(wait, ", you win!  ")) << "the game did not end with a winner";
      EXPECT_TRUE(fanfareEnded);
    }
  }
  EXPECT_GT(combats, 0);
  EXPECT_GT(blackHoles, 0);
  EXPECT_GT(revolts, 0);
  EXPECT_EQ(outs, 2);
  EXPECT_EQ(run.countTones(5000, 1), 3);  // one fanfare for each announcement
}

// The human sends every ship of his home away each turn, loses it, and is
// out; the computers play on without him until one of them wins.
TEST(Endings, HumanWhoLosesEverythingIsOutAndTheComputersPlayOn) {
  const long clock = 17;
  const std::string toMenu = "{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}2{Enter}{Enter}{Enter}";
  const std::string deployAll = "d{Enter}9999{Enter}" + scenario::markerToFirstNeutral(toMenu, clock) + "{Enter}";
  const Outcome run = play({.keys = toMenu + deployAll, .clock = clock, .onWait = pressEachTime("t")});
  ASSERT_EQ(run.status, 0) << run.stopMessage;

  const int out = run.findWait("Sorry, Player 1, you are out of the game! ");
  ASSERT_GE(out, 0);
  EXPECT_GT(run.findWait("wins combat.", out + 1), out);
  EXPECT_EQ(run.findWait("Player 1, press a key", out + 1), -1);
  const std::string& last = run.waits().back().screen;
  EXPECT_NE(last.find("Congratulations, Player "), std::string::npos) << last;
  EXPECT_EQ(last.find("Player 1, you win"), std::string::npos) << last;
}

}  // namespace
}  // namespace qmx
