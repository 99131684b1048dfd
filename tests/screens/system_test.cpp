// The System popup: loading and saving with the default name, quitting,
// and the OS shell.
#include "screens/system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "screens/fixture.h"
#include "screens/menus.h"
#include "screens/orders.h"
#include "screens/reports.h"
#include "window/library.h"

namespace qmx::test {
namespace {

namespace fs = std::filesystem;

// A small game on the screen with the menu bar, in a scratch directory that
// is the machine's current directory.
class SystemCommands : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    char pattern[] = "/tmp/qmx-system-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    previous = fs::current_path();
    fs::current_path(dir);
    resetMenuState();
    resetReportsState();
    resetSystemState();
    addPlayers(1, 1);
    addSystem(2, 3, 1, 20);
    addSystem(2, 5, 2, 10);
    addSystem(4, 3, 0, 5);
    finishGalaxy();
    players[1]->homeSystem = players[1]->baseSystem = 0;
    players[2]->homeSystem = players[2]->baseSystem = 1;
    currentPlayer = 1;
    gameTurn = 3;
    showGame();
  }

  // The screen and the menu bar as the game shows them, afresh.
  void showGame() {
    resetBoxesState();
    resetPanesState();
    resetMenuState();
    resetWindowState();
    startScreen();
    MEmakemenu(" Menu ", mainMenu, kMainMenuItems);
  }

  void TearDown() override {
    resetMenuState();
    resetReportsState();
    resetSystemState();
    ScreensTest::TearDown();
    pc::installHeadless();  // closes any file left open
    fs::current_path(previous);
    fs::remove_all(dir);
  }

  // Runs the System command on a script that it must use up.
  int16_t systemCommand(const std::string& keys) {
    machine->pushKeys(keys);
    const int16_t result = ECsysmenu();
    EXPECT_EQ(machine->scriptLeft(), 0u) << keys;
    return result;
  }

  bool hostHas(const std::string& name) const { return fs::exists(dir / name); }

  fs::path dir;
  fs::path previous;
};

TEST_F(SystemCommands, SaveThenLoadWithTheDefaultName) {
  machine->pushKeys("ss");
  runUntilWait([] { MErun(mainMenu, kMainMenuItems); });
  EXPECT_TRUE(matchesGolden(*machine, "system_save_name"));
  showGame();

  EXPECT_EQ(systemCommand("s{Enter}{Enter}"), 0);
  EXPECT_TRUE(hostHas("QUELMORD.QMX"));
  systems[0]->garrison = 1;
  gameTurn = 9;
  ESstatus();
  EXPECT_EQ(systemCommand("l{Enter}{Enter}"), 0);
  EXPECT_EQ(systems[0]->garrison, 20);
  EXPECT_EQ(gameTurn, 3);
  // The Turn Record and report panes show the loaded game.
  Wrefresh();
  EXPECT_NE(machine->screenLines()[1].find("Game Turn : 3 "), std::string::npos);
  EXPECT_NE(machine->screenLines()[5].find("Player 1"), std::string::npos);
  EXPECT_EQ(buzzes(), 0);
}

TEST_F(SystemCommands, AcceptedNamesBecomeTheDefault) {
  struct Case {
    const char* keys;
    const char* saveName;
    bool fileThere;  // a file of that name afterwards
  };
  const Case cases[] = {
      {"s{Esc}", "QUELMORD.QMX", false},                // Esc: no question, no file
      {"smygame{Enter}n{Enter}", "MYGAME.QMX", false},  // NO still changes the default
      {"s{Enter}y{Enter}", "MYGAME.QMX", true},
      {"swar.dat{Enter}{Enter}", "WAR.DAT", true},  // an extension is kept
      {"lother{Enter}n{Enter}", "OTHER.QMX", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(systemCommand(c.keys), 0) << c.keys;
    EXPECT_STREQ(saveName, c.saveName) << c.keys;
    EXPECT_EQ(hostHas(c.saveName), c.fileThere) << c.keys;
  }

  // The next dialog offers the last name, normalised.
  machine->pushKeys("l");
  runUntilWait([] { ECsysmenu(); });
  EXPECT_NE(machine->screenLines()[23].find("Name of saved game: OTHER.QMX"), std::string::npos);
}

TEST_F(SystemCommands, QuitAndTheItemThePopupOpensOn) {
  // The highlighted item of the popup (interior at row 9, column 34).
  auto highlighted = [this] {
    for (int row = 9; row < 13; ++row)
      if (machine->attrAt(row, 34) == kMenuHiliteAttr) return row - 9;
    return -1;
  };
  EXPECT_EQ(systemCommand("q{Enter}"), 2);
  EXPECT_EQ(systemCommand("qn{Enter}"), 0);
  EXPECT_EQ(systemChoice, 3);

  machine->pushKeys("s");
  runUntilWait([] { MErun(mainMenu, kMainMenuItems); });
  EXPECT_EQ(highlighted(), 3);
  EXPECT_TRUE(matchesGolden(*machine, "system_popup_on_quit"));
  showGame();
  EXPECT_EQ(systemCommand("{Esc}"), 0);
  EXPECT_EQ(systemChoice, -1);
  runUntilWait([] { ECsysmenu(); });
  EXPECT_EQ(highlighted(), 0);
}

// Sees what the player sees while the command interpreter runs.
class ShellWatcher : public pc::HeadlessBackend {
 public:
  int runProgram(const char* program) override {
    screenDuring = screenLines();
    stdoutBefore = stdoutText();
    cursorPos(&cursorRow, &cursorColumn);
    return HeadlessBackend::runProgram(program);
  }
  std::vector<std::string> screenDuring;
  std::string stdoutBefore;
  int cursorRow = -1;
  int cursorColumn = -1;
};

TEST_F(SystemCommands, ShellRunsTheCommandInterpreterAndTheScreenComesBack) {
  auto* watcher = static_cast<ShellWatcher*>(pc::installBackend(std::make_unique<ShellWatcher>()));
  machine = watcher;
  showGame();
  machine->setEnv("COMSPEC", "C:\\COMMAND.COM");
  Wrefresh();
  const std::string before = captureScreen(*machine);
  EXPECT_EQ(systemCommand("o"), 0);
  EXPECT_EQ(machine->programsRun(), std::vector<std::string>{"C:\\COMMAND.COM"});
  // A blank screen with the cursor at the top left, and the banner first.
  EXPECT_EQ(watcher->screenDuring, std::vector<std::string>(25, std::string(80, ' ')));
  EXPECT_EQ(watcher->cursorRow, 0);
  EXPECT_EQ(watcher->cursorColumn, 0);
  EXPECT_EQ(watcher->stdoutBefore, "Type EXIT to return to QUELMORDANIX ...");
  EXPECT_EQ(systemChoice, 2);
  Wrefresh();
  EXPECT_EQ(captureScreen(*machine), before);
}

TEST_F(SystemCommands, ShellThatCannotStartIsFatal) {
  machine->setProgramResult(-1);
  machine->pushKeys("o");
  try {
    ECsysmenu();
    ADD_FAILURE() << "the program went on";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(machine->stderrText(), "ERROR: EFsystem\n");
}

}  // namespace
}  // namespace qmx::test
