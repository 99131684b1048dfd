// The menu bar and popups: drawing, the keys that choose and move, and the
// report pane's scrolling while the bar waits.
#include "screens/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/fixture.h"
#include "screens/reports.h"

namespace qmx::test {
namespace {

// Which stub commands ran, in order, and what each returns.
std::vector<int> commandsRun;
// Indexed by a stub's number. SetUp sets the whole array to 0 except entry 0, so a 1 from MErun
// means that the Turn stub ran.
int16_t commandResult[8];

// Each N makes a separate plain function, which fits the handler pointer of a MenuItem and still
// records which item was chosen.
template <int N>
int16_t command() {
  commandsRun.push_back(N);
  return commandResult[N];
}

// The game's bar, with stub commands.
MenuItem bar[7] = {
    {0, " Turn ", 1, command<0>, nullptr},   {0, " Inspect ", 1, command<1>, nullptr},
    {0, " Recon ", 1, command<2>, nullptr},  {0, " Deploy ", 1, command<3>, nullptr},
    {0, " Attack ", 1, command<4>, nullptr}, {0, " Base ", 1, command<5>, nullptr},
    {0, " System ", 1, command<6>, nullptr},
};

// The game's System popup; its Quit Game has no command.
const MenuItem systemLike[4] = {
    {1, " Load Game ", 1, command<0>, nullptr},
    {1, " Save Game ", 1, command<1>, nullptr},
    {1, " OS Shell  ", 1, command<2>, nullptr},
    {1, " Quit Game ", 1, nullptr, nullptr},
};

// The stub records, the bar table and the menu and report state are globals that outlive a test,
// so the fixture resets what a test may have changed.
class MenusTest : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    resetMenuState();
    resetReportsState();
    commandsRun.clear();
    for (int16_t& result : commandResult) result = 0;
    commandResult[0] = 1;
    startScreen();
    // Fills in the column of each entry of the shared table, which is why bar is not const. A copy
    // of bar taken in a test has its columns already set.
    MEmakemenu(" Menu ", bar, 7);
  }

  void TearDown() override {
    resetMenuState();
    resetReportsState();
    ScreensTest::TearDown();
  }

  int reportTop() const { return vscreens[reportPane]->viewRow; }
};

// A column is the sum of the text lengths before it: " Turn " has 6 characters, so Inspect starts
// at 6; " Inspect " has 9, so Recon starts at 15.
TEST_F(MenusTest, BarColumnsFollowTheTexts) {
  const int expected[7] = {0, 6, 15, 22, 30, 38, 44};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(bar[i].column, expected[i]) << bar[i].text;
}

TEST_F(MenusTest, BarWithRecon) {
  machine->pushKeys("{Right}{Right}r");
  commandResult[2] = 0;
  EXPECT_EQ(MErun(bar, 7), 0);
  EXPECT_EQ(commandsRun, std::vector<int>{2});
  EXPECT_TRUE(matchesGolden(*machine, "menus_bar_recon"));
}

// Each case opens the bar on Turn and ends with exactly one command. In the last one Alt-X takes
// the following n and Enter as its own answer; had that Enter reached the bar, command 0 would
// have run instead of 5.
TEST_F(MenusTest, BarKeys) {
  struct Case {
    const char* keys;
    int command;
    int choice;
    int buzzes;
  };
  const Case cases[] = {
      {"t", 0, 0, 0},
      {"T", 0, 0, 0},
      {"{Enter}", 0, 0, 0},
      {"{Left}{Enter}", 6, 6, 0},
      {"{Left}{Right}{Enter}", 0, 0, 0},
      {"{Right}{Right}{Right}{Enter}", 3, 3, 0},
      {"{Right}{Left}a", 4, 4, 0},
      {"s", 6, 6, 0},
      {"x9 {Esc}{Backspace}{F1}{Alt-X}n{Enter}b", 5, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The bar opens on the last choice, so without this a case after {Left}{Enter} would start on
    // System.
    menuChoice = 0;
    commandsRun.clear();
    machine->clearTones();
    machine->pushKeys(c.keys);
    MErun(bar, 7);
    EXPECT_EQ(commandsRun, std::vector<int>{c.command});
    EXPECT_EQ(menuChoice, c.choice);
    EXPECT_EQ(buzzes(), c.buzzes);
    // Keys left unread would be played into the next case.
    EXPECT_EQ(machine->scriptLeft(), 0u);
  }
}

// An item without a handler buzzes and keeps the bar open. From Base, two steps right pass System
// and wrap round to Turn, whose result 1 ends the first run. The later runs show that a letter
// sets the choice wherever the highlight stands, and that the bar then reopens there: i runs
// command 1, and a bare Enter runs it again.
TEST_F(MenusTest, BarReopensOnTheLastCommandAndBuzzesWithoutHandler) {
  MenuItem noBase[7];
  std::copy(bar, bar + 7, noBase);
  noBase[5].handler = nullptr;
  machine->pushKeys("b{Enter}{Right}{Right}{Enter}");
  EXPECT_EQ(MErun(noBase, 7), 1);
  EXPECT_EQ(buzzes(), 2);  // " Base " chosen by letter and then by Enter
  machine->pushKeys("{Right}{Right}i");
  MErun(noBase, 7);
  machine->pushKeys("{Enter}");
  MErun(noBase, 7);
  EXPECT_EQ(commandsRun, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(menuChoice, 1);
}

// t is the report row at the top of the view; the view shows 16 rows.
TEST_F(MenusTest, ReportScrolling) {
  struct Case {
    // The value for reportRows, mostly the index of the last filled row: 40 fleets give 39, no
    // fleets give -1.
    int rows;
    const char* keys;
    int top;
  };
  // The lowest view starts at rows - 15, so 39 gives 24. A page moves 15 rows: from 0 to 15, then
  // 30 is cut to 24, and PgUp from there gives 9. With 140 the limit would be 125, but the view
  // stops at 84, where it shows rows 84 to 99.
  const Case cases[] = {
      {15, "{Down}{PgDn}{End}", 0},  // 32 systems in two columns fit the view
      {32, "{End}", 17},             // 32 deployment lines: one blank row below
      {32, "{End}{Down}{PgDn}", 17},
      {39, "{End}", 24},  // 40 fleets
      {39, "{End}{Home}", 0},
      {39, "{PgDn}", 15},
      {39, "{PgDn}{PgDn}", 24},
      {39, "{PgDn}{PgDn}{PgUp}", 9},
      {39, "{Down}{Down}{Up}", 1},
      {39, "{Up}{PgUp}{Home}", 0},
      {-1, "{Down}{PgDn}{End}", 0},  // no fleets
      {140, "{End}", 84},            // stops at the end of the content
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " with reportRows " + std::to_string(c.rows));
    // Starts a new report with the view at row 0; otherwise a case would scroll on from where the
    // one before it stopped.
    ESreport(" Test ");
    reportRows = static_cast<int16_t>(c.rows);
    machine->clearTones();
    // Scrolling does not leave the bar, so the final t chooses Turn to make MErun return.
    machine->pushKeys(std::string(c.keys) + "t");
    MErun(bar, 7);
    EXPECT_EQ(reportTop(), c.top);
    EXPECT_EQ(buzzes(), 0);
  }
}

// With last row 39, End puts row 24 on top and the later Up makes it 23. The pane's 16 rows lie on
// screen rows 5 to 20, so these show rows 23 to 38.
TEST_F(MenusTest, ScrolledViewShowsItsRows) {
  ESreport(" Test ");
  for (int row = 0; row < 40; ++row) VSputs(reportPane, row, 0, kVSAll, ("row " + std::to_string(row)).c_str(), 9);
  reportRows = 39;
  machine->pushKeys("{End}t");
  MErun(bar, 7);
  // A later command that draws no report finds the view where it was.
  machine->pushKeys("{Up}t");
  MErun(bar, 7);
  Wrefresh();
  auto shown = [this](int screenRow) {
    std::string text;
    for (int col = 45; col < 51; ++col) text += static_cast<char>(machine->charAt(screenRow, col));
    return text;
  };
  EXPECT_EQ(shown(5), "row 23");
  EXPECT_EQ(shown(20), "row 38");
}

TEST_F(MenusTest, SystemPopup) {
  runUntilWait([] { MEpopup(" System ", systemLike, 4, 1, 9, 34); });
  EXPECT_TRUE(matchesGolden(*machine, "menus_system_popup"));
}

// In a popup a column of 0 makes the arrows step over an item, and a start on such an item moves
// to the next one. A start of -1 opens on item 0, Esc returns -1, and an item without a handler is
// returned without a buzz, unlike in the bar.
TEST_F(MenusTest, PopupKeys) {
  MenuItem skipping[4];
  std::copy(systemLike, systemLike + 4, skipping);
  skipping[1].column = 0;
  struct Case {
    const MenuItem* items;
    int start;
    const char* keys;
    int chosen;
    std::vector<int> run;
    int buzzes;
  };
  const Case cases[] = {
      {systemLike, 0, "{Enter}", 0, {0}, 0},
      {systemLike, -1, "{Enter}", 0, {0}, 0},
      {systemLike, 3, "{Enter}", 3, {}, 0},
      {systemLike, 0, "{Up}{Enter}", 3, {}, 0},
      {systemLike, 3, "{Down}{Enter}", 0, {0}, 0},
      {systemLike, 0, "{Down}x{Left}{Right}{Home}{Alt-X}n{Enter}{Enter}", 1, {1}, 4},
      {systemLike, 2, "q", 3, {}, 0},
      {systemLike, 0, "O", 2, {2}, 0},
      {systemLike, 1, "{Esc}", -1, {}, 0},
      {skipping, 0, "{Down}{Enter}", 2, {2}, 0},
      {skipping, 2, "{Up}{Enter}", 0, {0}, 0},
      {skipping, 1, "{Enter}", 2, {2}, 0},
      {skipping, 0, "s", 1, {1}, 0},  // a letter chooses a skipped item too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " from " + std::to_string(c.start));
    commandsRun.clear();
    machine->clearTones();
    machine->pushKeys(c.keys);
    EXPECT_EQ(MEpopup(" System ", c.items, 4, c.start, 9, 34), c.chosen);
    EXPECT_EQ(commandsRun, c.run);
    EXPECT_EQ(buzzes(), c.buzzes);
    EXPECT_EQ(machine->scriptLeft(), 0u);
  }
}

// The command's own boxes must appear on a screen without the popup.
TEST_F(MenusTest, PopupClosesBeforeItsCommand) {
  // The handler is a plain function pointer, so its lambda can't capture; the row and the machine
  // have to reach it through statics.
  static std::string popupRow;
  static pc::HeadlessBackend* seen;
  seen = machine;
  MenuItem items[4];
  std::copy(systemLike, systemLike + 4, items);
  items[0].handler = [] {
    // The popup's removal shows on the machine's screen only after a refresh, so the handler
    // refreshes before it reads the row.
    Wrefresh();
    popupRow = seen->screenLines()[9];
    return int16_t{0};
  };
  Wrefresh();
  const std::string before = machine->screenLines()[9];
  machine->pushKeys("l");
  MEpopup(" System ", items, 4, 0, 9, 34);
  EXPECT_EQ(popupRow, before);
}

}  // namespace
}  // namespace qmx::test
