// From the title box through the setup dialog, or a game named on the
// command line, to the first player turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/harness.h"
#include "screens/golden.h"

namespace qmx {
namespace {

using scenario::Outcome;
using scenario::play;

TEST(Start, EnterEverywhereGivesTheDefaultGame) {
  const Outcome run = play({.keys = scenario::kToFirstMenu});
  ASSERT_TRUE(run.stoppedAtKeyWait()) << "ended with status " << run.status;
  EXPECT_EQ(fogOfWar, 0);
  EXPECT_EQ(systemCount, 8);
  EXPECT_EQ(blackHoleCount, 4);
  EXPECT_EQ(shipSpeed, 2);
  EXPECT_EQ(humanCount, 1);
  EXPECT_EQ(playerCount, 2);
  EXPECT_STREQ(players[1]->name, "Player 1");
  EXPECT_EQ(players[1]->isHuman, 1);
  EXPECT_STREQ(players[2]->name, "Player 2");
  EXPECT_EQ(players[2]->isHuman, 0);
  EXPECT_EQ(gameTurn, 1);
  EXPECT_EQ(currentPlayer, 1);
  EXPECT_TRUE(test::matchesGolden(*run.machine, "first_menu"));
}

TEST(Start, NoPlayersAtAllBecomeOneHumanWhoIsAskedHisName) {
  const Outcome run = play({.keys = "{Enter}{Enter}{Enter}{Enter}{Enter}0{Enter}0{Enter}Zed{Enter}"});
  ASSERT_TRUE(run.stoppedAtKeyWait());
  EXPECT_GE(run.findWait("Name for Player 1 [Maximum 8 characters]: Player 1"), 0);
  EXPECT_NE(run.line(23).find("Zed, press a key to go ahead ..."), std::string::npos) << run.line(23);
  EXPECT_EQ(humanCount, 1);
  EXPECT_EQ(playerCount, 2);
  EXPECT_STREQ(players[1]->name, "Zed");
  EXPECT_EQ(players[1]->isHuman, 1);
  EXPECT_STREQ(players[2]->name, "Player 2");
  EXPECT_EQ(players[2]->isHuman, 0);
}

// A name on the command line that gives no game: its message with the
// buzz, then the setup dialog as if no name had been given.
TEST(Start, CommandLineNameThatGivesNoGameLeadsToTheSetup) {
  struct Case {
    std::string argument;
    const char* hostFile;  // made beforehand with this content, or null
    const char* message;
  };
  const Case cases[] = {
      {"notes.txt", "notes.txt", "NOTES.TXT is not a game file"},
      {"missing", nullptr, "Cannot load MISSING.QMX"},
      {std::string(80, 'a'), nullptr, "The name of the saved game is too long (at most 79 characters)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    scenario::TempDir dir;
    if (c.hostFile) scenario::writeFile(c.hostFile, {'S', 'h', 'o', 'p', 'p', 'i', 'n', 'g', '\n'});
    const Outcome run = play({.keys = "{Enter}{Enter}", .args = {c.argument}});
    ASSERT_TRUE(run.stoppedAtKeyWait());
    ASSERT_EQ(run.waits().size(), 3u);
    EXPECT_NE(run.waits()[1].screen.find(c.message), std::string::npos) << run.waits()[1].screen;
    EXPECT_NE(run.line(23).find("hidden player movement"), std::string::npos) << run.line(23);
    EXPECT_EQ(run.countTones(100, 100), 1);
  }
}

}  // namespace
}  // namespace qmx
