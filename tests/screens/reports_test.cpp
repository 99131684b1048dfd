// The Inspect popup and its reports: what the current player knows, with
// the exact lines, colours and scroll limits.
#include "screens/reports.h"

#include <gtest/gtest.h>

#include <string>

#include "screens/fixture.h"
#include "screens/menus.h"

namespace qmx::test {
namespace {

// The tests read a report in two ways: golden screens for what is visible, and the pane's stored
// rows for exact text, including rows outside the view.
class ReportsTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    resetMenuState();
    resetReportsState();
  }

  void TearDown() override {
    resetMenuState();
    resetReportsState();
    ScreensTest::TearDown();
  }

  // The galaxy of the fixture on the screen of Player 1's turn, based on
  // Achernor (158 ships left after the launches). Under fog of war he also knows Alioth from a sighting in turn
  // 3, when it held 6 ships.
  void startGame(int fog) {
    buildGalaxy(fog);
    players[1]->baseSystem = 0;
    // Player 1's own systems, Achernor and Canopus, are known as they stand in turn 7.
    for (int i : {0, 4}) {
      players[1]->intel[i].knownProduction = systems[i]->production;
      players[1]->intel[i].knownGarrison = systems[i]->garrison;
      players[1]->intel[i].lastSeenTurn = 7;
    }
    // The sighting is out of date on purpose: Alioth now holds 8 ships, so a report that shows 6
    // reads the intel and one that shows 8 reads the system.
    if (fog) {
      SystemIntel& alioth = players[1]->intel[2];
      alioth.lastSeenTurn = 3;
      alioth.knownOwner = 0;
      alioth.knownColour = players[0]->colour;
      alioth.knownProduction = systems[2]->production;
      alioth.knownGarrison = 6;
    }
    startScreen();
    ESmap(1);
    ESstatus();
    MEmakemenu(" Menu ", menuTable, 1);
  }

  // A row of a virtual screen's content, without its trailing blanks.
  static std::string contentRow(int vs, int row) {
    std::string text;
    for (int col = 0; col <= vscreens[vs]->lastCol; ++col) text += static_cast<char>(vscreens[vs]->rows[row][col].ch);
    // For a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  static int contentAttr(int vs, int row, int col) { return vscreens[vs]->rows[row][col].attr; }

  MenuItem menuTable[1] = {{0, " Turn ", 1, nullptr, nullptr}};
};

TEST_F(ReportsTest, InspectPopup) {
  startGame(1);
  runUntilWait([] { ECinspect(); });
  EXPECT_TRUE(matchesGolden(*machine, "reports_popup"));
}

// A completed report keeps its item for the next popup, so two steps down leave inspectChoice at
// 2. Esc in the popup sets it to -1, and the popup then opens on item 0. Esc inside the chosen
// report is different: it buzzes, but the choice stays 0.
TEST_F(ReportsTest, InspectRemembersTheLastReportAndForgetsAfterEsc) {
  startGame(1);
  machine->pushKeys("{Down}{Down}{Enter}");
  EXPECT_EQ(ECinspect(), 0);
  EXPECT_EQ(inspectChoice, 2);
  EXPECT_EQ(contentRow(reportPane, 0), " Achernor  158    Adhara    ?");
  machine->pushKeys("{Down}{Esc}");
  ECinspect();
  EXPECT_EQ(inspectChoice, -1);
  machine->pushKeys("{Enter}{Esc}");  // opens on System Data, whose pick ends with Esc
  ECinspect();
  EXPECT_EQ(inspectChoice, 0);
  EXPECT_EQ(buzzes(), 1);
}

TEST_F(ReportsTest, ProductionInFogOfWar) {
  startGame(1);
  ERproduction();
  Wrefresh();
  EXPECT_EQ(reportRows, 2);  // five systems: the last row has its left entry only
  EXPECT_TRUE(matchesGolden(*machine, "reports_production_fog"));
}

TEST_F(ReportsTest, GarrisonWithoutFogOfWar) {
  startGame(0);
  ERgarrison();
  EXPECT_EQ(contentRow(reportPane, 0), " Achernor  158    Adhara    150");
  EXPECT_EQ(contentRow(reportPane, 1), " Alioth    8      Becrux    5");
  EXPECT_EQ(contentRow(reportPane, 2), " Canopus   60");
  // Column 18 is where the name in the right half starts, and column 1 where the left one does; a
  // name has its owner's colour.
  EXPECT_EQ(contentAttr(reportPane, 0, 18), players[2]->colour);
  EXPECT_EQ(contentAttr(reportPane, 1, 1), players[0]->colour);
}

// Two systems share a row, so the last row is (systems - 1) / 2: 5 and 6 systems give 2, 7 give 3,
// and 31 and 32 both give 15.
TEST_F(ReportsTest, TwoColumnRows) {
  startGame(0);
  // Systems beyond the fixture's five, so that the counts of the table are
  // reached one after another.
  const struct {
    // Must not fall from case to case, because systems are added and never removed.
    int systems;
    int rows;
  } cases[] = {{5, 2}, {6, 2}, {7, 3}, {31, 15}, {32, 15}};
  for (const auto& c : cases) {
    while (systemCount < c.systems) addSystem(static_cast<int16_t>(systemCount % 18), 18, 0, 1);
    finishGalaxy();
    ERproduction();
    EXPECT_EQ(reportRows, c.rows) << c.systems << " systems";
  }
  EXPECT_EQ(contentRow(reportPane, 15), " Vega      1      Zubenubi  1");
}

// The keys go from Achernor at (2, 3) three rows down and seven columns right, to Adhara.
TEST_F(ReportsTest, DistanceFromAPickedSystem) {
  startGame(0);
  machine->pushKeys("{Down}{Down}{Down}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}");
  ERdistance();
  Wrefresh();
  EXPECT_EQ(reportRows, 2);
  EXPECT_TRUE(matchesGolden(*machine, "reports_distance"));
}

// The Scores report is drawn first so that its title and its 2 rows show whether a failed pick, by
// Esc or on empty space, touched the pane.
TEST_F(ReportsTest, DistanceWithoutAPickLeavesThePane) {
  startGame(0);
  ERscores();
  for (const char* keys : {"{Esc}", "{Down}{Enter}"}) {
    SCOPED_TRACE(keys);
    machine->clearTones();
    machine->pushKeys(keys);
    ERdistance();
    EXPECT_EQ(buzzes(), 1);
    EXPECT_EQ(std::string(windows[VSwindow(reportPane)]->title), " Player Scores ");
    EXPECT_EQ(reportRows, 2);
    EXPECT_EQ(markerBox, -1);
  }
}

TEST_F(ReportsTest, FleetsWithoutFogOfWar) {
  startGame(0);
  ERfleets();
  Wrefresh();
  EXPECT_EQ(reportRows, 5);
  EXPECT_TRUE(matchesGolden(*machine, "reports_fleets"));
}

// reportRows is the number of listed fleets less one, so an empty list gives -1 and 120 fleets
// give 119. The pane's content ends at row 99, so later fleets count without being drawn.
TEST_F(ReportsTest, FleetsRows) {
  startGame(1);
  ERfleets();
  EXPECT_EQ(reportRows, 4);  // the other player's fleet is hidden
  while (fleetHead) FleetDelete(fleetHead);
  ERfleets();
  EXPECT_EQ(reportRows, -1);
  for (int i = 0; i < 120; ++i) launch(1, kRecon, 1, 0, 2);
  // The report lists what currentPlayer may see, so it is set again once the launches are done.
  currentPlayer = 1;
  ERfleets();
  EXPECT_EQ(reportRows, 119);
  EXPECT_EQ(contentRow(reportPane, 99).substr(3), "   1: Achernor \x1a Alioth  :  8");
  // More fleets than 32767 rows keep the scroll limit at its largest.
  systems[0]->garrison = 32767;
  for (int i = 0; i < 32700; ++i) launch(1, kRecon, 1, 0, 2);
  currentPlayer = 1;
  ERfleets();
  // 120 + 32700 fleets would make the last row 32819, which doesn't fit in int16_t, so the limit
  // stays at 32767.
  EXPECT_EQ(reportRows, 32767);
}

// Two of Player 1's systems have orders, and the other player's order must not appear. Here
// reportRows is the number of lines rather than the index of the last, so scrolling can show one
// blank row below them.
TEST_F(ReportsTest, Deployment) {
  startGame(1);
  systems[4]->deployTarget = 0;
  systems[4]->deployCount = 25;
  systems[0]->deployTarget = 3;
  systems[0]->deployCount = 9999;
  systems[1]->deployTarget = 0;  // another player's
  systems[1]->deployCount = 7;
  ERdeployment();
  Wrefresh();
  EXPECT_EQ(reportRows, 2);  // the number of lines, one past the last
  EXPECT_TRUE(matchesGolden(*machine, "reports_deployment"));
}

TEST_F(ReportsTest, Scores) {
  startGame(1);
  players[2]->score = 45;
  ERscores();
  Wrefresh();
  // Also a count of lines: two players give 2, and once Player 1 is dead he is left out and it is
  // 1.
  EXPECT_EQ(reportRows, 2);
  EXPECT_TRUE(matchesGolden(*machine, "reports_scores"));
  players[1]->alive = 0;
  ERscores();
  EXPECT_EQ(reportRows, 1);
  EXPECT_EQ(contentRow(reportPane, 0), " Player 2         45    Points");
}

TEST_F(ReportsTest, SystemDataOfASystemNeverSeen) {
  startGame(1);
  machine->pushKeys("{Down}{Down}{Down}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}");
  runUntilWait([] { ERsysdata(); });
  EXPECT_TRUE(matchesGolden(*machine, "reports_sysdata"));
}

// Under fog the box shows the intel: the 6 ships once seen at Alioth, and question marks for
// Adhara, never seen, with turn 0. Without fog Adhara's owner and garrison are the true ones
// though its turn is still 0. The distance is known in each case.
TEST_F(ReportsTest, SystemDataLines) {
  struct Case {
    int fog;
    const char* keys;  // from Achernor at (2, 3)
    const char* lines[6];
  };
  const Case cases[] = {
      {1,
       "{Enter}",
       {" System:     Achernor", " Distance:   0", " Turn:       7", " Owner:      Player 1", " Production: 1",
        " Garrison:   158"}},
      {1,
       "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Right}{Right}{Right}{Enter}",
       {" System:     Alioth", " Distance:   8", " Turn:       3", " Owner:      Neutral", " Production: 1",
        " Garrison:   6"}},
      {1,
       "{Down}{Down}{Down}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}",
       {" System:     Adhara", " Distance:   7", " Turn:       0", " Owner:      ?", " Production: ?",
        " Garrison:   ?"}},
      {0,
       "{Down}{Down}{Down}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}",
       {" System:     Adhara", " Distance:   7", " Turn:       0", " Owner:      Player 2", " Production: 1",
        " Garrison:   150"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Runs the fixture's own steps by hand to give each case a new machine and galaxy. TearDown
    // comes first because the test starts already set up, and the last SetUp is matched by the
    // usual TearDown.
    TearDown();
    SetUp();
    startGame(c.fog);
    machine->pushKeys(c.keys);
    int box = -1;
    runUntilWait([&box] { ERsysdata(); });
    // The data box's number isn't returned, so it is found by its size of 6 rows and 22 columns
    // while ERsysdata waits with it open.
    for (int vs = 0; vs < kMaxVScreens; ++vs)
      if (vscreens[vs] && vscreens[vs]->lastRow == 5 && vscreens[vs]->lastCol == 21) box = vs;
    ASSERT_NE(box, -1);
    for (int row = 0; row < 6; ++row) EXPECT_EQ(contentRow(box, row), c.lines[row]);
  }
}

// One step right of Achernor is empty space, so the pick fails with a single buzz and both the
// marker and the prompt are closed.
TEST_F(ReportsTest, SystemDataWithoutAPick) {
  startGame(1);
  machine->pushKeys("{Right}{Enter}");
  ERsysdata();
  EXPECT_EQ(buzzes(), 1);
  EXPECT_EQ(markerBox, -1);
  EXPECT_EQ(promptBox, -1);
}

}  // namespace
}  // namespace qmx::test
