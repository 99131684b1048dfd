/*
 * Checks the title box and the panes of the main screen, partly against golden screens and partly
 * cell by cell. The screen tests build a galaxy, start the screen, draw the panes they need and
 * call Wrefresh before reading the machine. The last test starts just the window library, so that
 * the closing call meets panes that were never opened.
 */
#include "screens/panes.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/fixture.h"
#include "window/vscreen.h"

namespace qmx::test {
namespace {

using Panes = ScreensTest;

TEST_F(Panes, TitleBox) {
  runUntilWait([] { ESbegin(); });
  EXPECT_TRUE(matchesGolden(*machine, "title_box"));
}

TEST_F(Panes, StarMapInFogOfWar) {
  buildGalaxy(1);
  startScreen();
  ESstatus();
  ESmap(1);
  Wrefresh();
  EXPECT_TRUE(matchesGolden(*machine, "panes_fog"));
}

TEST_F(Panes, StarMapWithoutFogOfWar) {
  buildGalaxy(0);
  startScreen();
  ESstatus();
  ESmap(1);
  Wrefresh();
  EXPECT_TRUE(matchesGolden(*machine, "panes_clear"));
}

// Player 0 has no sightings here, so a cell holds a blank or a system's letter in the unknown
// colour.
TEST_F(Panes, NeutralViewInFogShowsNoFleets) {
  buildGalaxy(1);
  startScreen();
  ESmap(0);
  Wrefresh();
  for (int row = 1; row <= 20; ++row) {
    for (int col = 1; col <= 42; ++col) {
      const int ch = machine->charAt(row, col);
      EXPECT_TRUE(ch == ' ' || (ch >= 'A' && ch <= 'z')) << row << "," << col;
      if (ch != ' ') {
        EXPECT_EQ(machine->attrAt(row, col), kUnknownColour) << row << "," << col;
      }
    }
  }
}

TEST_F(Panes, FiveDigitTurnRunsIntoTheLabel) {
  buildGalaxy(1);
  startScreen();
  gameTurn = 12345;
  ESstatus();
  Wrefresh();
  std::string row;
  for (int col = 45; col <= 78; ++col) row += static_cast<char>(machine->charAt(1, col));
  EXPECT_EQ(row, " Game Turn : 12345layer: Player 1 ");
}

TEST_F(Panes, EndClosesOnlyThePanesThatExist) {
  startLibrary();
  // A box that is not one of the panes and so must survive ESend.
  const int other = ESnew(1, 10, makeRect(5, 5, 5, 14), "", kDialogFrameAttr, kDialogTextAttr);
  ESend();
  EXPECT_NE(vscreens[other], nullptr);
  EXPECT_EQ(mapPane, -1);
}

}  // namespace
}  // namespace qmx::test
