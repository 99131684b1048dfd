// Every way out of the program: Alt-X in the dialogs, Ctrl-C, a fatal
// error, and the OS shell with a command interpreter that runs or not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenarios/harness.h"

namespace qmx {
namespace {

using scenario::kToFirstMenu;
using scenario::Outcome;
using scenario::play;

// Keys that bring the program to a dialog that waits for a key.
struct Dialog {
  const char* what;
  std::string keys;
};

const Dialog kDialogs[] = {
    {"title box", ""},          {"yes/no question", "{Enter}"},     {"input field", "{Enter}{Enter}"},
    {"menu bar", kToFirstMenu}, {"map picker", kToFirstMenu + "r"},
};

// Alt-X in every dialog, and Quit Game of the System menu, answered YES.
TEST(Exits, QuitAnsweredYesEndsTheProgramCleanly) {
  std::vector<Dialog> quits;
  for (const Dialog& dialog : kDialogs) quits.push_back({dialog.what, dialog.keys + "{Alt-X}"});
  quits.push_back({"Quit Game", kToFirstMenu + "sq"});
  for (const Dialog& quit : quits) {
    SCOPED_TRACE(quit.what);
    const Outcome run = play({.keys = quit.keys + "{Enter}"});
    EXPECT_EQ(run.status, 0) << run.stopMessage;
    const auto& question = run.waits().back().screen;
    EXPECT_NE(question.find("Quit─Game"), std::string::npos) << question;
    EXPECT_NE(question.find("Are you sure? YES"), std::string::npos) << question;
    EXPECT_TRUE(run.screenBlank());
    EXPECT_TRUE(run.vectorsRestored());
    EXPECT_EQ(run.machine->stderrText(), "");
  }
}

// After NO the dialog goes on as it was: its next keys do what they would
// have done, and only the picker answers the refused quit with a buzz.
TEST(Exits, AltXAnsweredNoGoesBackToTheDialog) {
  struct Case {
    Dialog dialog;
    std::string keysAfter;
    int buzzes;
    std::function<void(const Outcome&)> check;
  };
  const Case cases[] = {
      {kDialogs[0], "", 0,
       [](const Outcome& run) { EXPECT_NE(run.line(23).find("hidden player movement"), std::string::npos); }},
      {kDialogs[1], "y{Enter}" + scenario::repeat("{Enter}", 7), 0, [](const Outcome&) { EXPECT_EQ(fogOfWar, 1); }},
      {kDialogs[2], "12{Enter}" + scenario::repeat("{Enter}", 6), 0,
       [](const Outcome&) { EXPECT_EQ(systemCount, 12); }},
      {kDialogs[3], "", 0, [](const Outcome& run) { EXPECT_TRUE(run.atMenu()); }},
      {kDialogs[4], "", 1,
       [](const Outcome& run) {
         EXPECT_NE(run.line(23).find("Select system that will launch reconnaissance ship"), std::string::npos);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog.what);
    const Outcome run = play({.keys = c.dialog.keys + "{Alt-X}n{Enter}" + c.keysAfter});
    ASSERT_TRUE(run.stoppedAtKeyWait()) << "ended with status " << run.status;
    EXPECT_EQ(run.machine->scriptLeft(), 0u);
    EXPECT_GE(run.findWait("Are you sure? NO"), 0);
    EXPECT_EQ(run.countTones(100, 100), c.buzzes);
    c.check(run);
  }
}

// Ctrl-C only raises the flag: the human finishes his turn, and the program
// ends before the computer's turn begins.
TEST(Exits, CtrlCEndsTheProgramAtTheNextPlayerTurn) {
  const std::string keys = kToFirstMenu + "{Ctrl-C}b{Enter}";
  const Outcome during = play({.keys = keys});
  EXPECT_TRUE(during.atMenu()) << "ended with status " << during.status;
  EXPECT_EQ(breakPressed, 1);

  const Outcome run = play({.keys = keys + "t"});
  EXPECT_EQ(run.status, 0) << run.stopMessage;
  EXPECT_EQ(run.machine->scriptLeft(), 0u);
  EXPECT_EQ(run.countTones(2000, 100), 1);  // "press a key"; Player 2 never began to think
  EXPECT_TRUE(run.screenBlank());
  EXPECT_TRUE(run.vectorsRestored());
}

// Memory runs out in the new game, in a game loaded from the command line
// and when a fleet is launched: the program shuts down (screen and vectors
// restored), then names the routine. The last picture stays on the display.
TEST(Exits, OutOfMemoryIsFatalWithTheTagOfTheRoutine) {
  scenario::TempDir dir;
  ASSERT_TRUE(play({.keys = kToFirstMenu + "ss{Enter}{Enter}"}).atMenu());
  const int recordsOfTheGame = 3 + 8 + 4;  // players, systems, black holes
  const std::string recon = "r{Enter}" + scenario::markerToFirstNeutral() + "{Enter}";
  struct Case {
    const char* what;
    int recordsLeft;
    scenario::Scenario scenario;
    const char* message;
  };
  const Case cases[] = {
      {"new game", 0, {.keys = kToFirstMenu}, "ERROR: EMbegin\n"},
      {"new game, fourth record", 3, {.keys = kToFirstMenu}, "ERROR: EMbegin\n"},
      {"command line", 2, {.keys = "{Enter}", .args = {"quelmord"}}, "ERROR: EFload\n"},
      {"recon", recordsOfTheGame, {.keys = kToFirstMenu + recon}, "ERROR: FleetAdd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenario::Scenario s = c.scenario;
    const int left = c.recordsLeft;
    s.before = [left](scenario::ScenarioMachine&) { failAllocationsAfter(left); };
    const Outcome run = play(s);
    EXPECT_EQ(run.status, 1) << run.stopMessage;
    EXPECT_EQ(run.machine->stderrText(), c.message);
    EXPECT_TRUE(run.machine->shutDownAtStderr);
  }
}

TEST(Exits, OsShellRunsComspecAndTheScreenComesBack) {
  const Outcome run = play({.keys = kToFirstMenu + "so", .environment = {{"COMSPEC", "C:\\TOOLS\\CMD.EXE"}}});
  ASSERT_TRUE(run.atMenu()) << run.stopMessage;
  ASSERT_EQ(run.machine->programsRun().size(), 1u);
  EXPECT_EQ(run.machine->programsRun()[0], "C:\\TOOLS\\CMD.EXE");
  EXPECT_EQ(run.machine->stdoutText(), "Type EXIT to return to QUELMORDANIX ...");
  const int menu = run.findWait("Turn  Inspect  Recon");
  EXPECT_EQ(run.waits()[menu].screen, run.machine->screenText());
}

TEST(Exits, OsShellWithoutAHostInterpreterRunsTheBuiltInOne) {
  scenario::TempDir dir;
  // Each step is typed on the screen the one before it left. Ctrl-C and
  // Ctrl-Break at the prompt are the interpreter's own: the game goes on
  // after a whole game turn.
  const std::vector<std::string> steps = {"so", "dir{Enter}", "{Ctrl-C}{Ctrl-Break}exit{Enter}", "t{Enter}"};
  std::vector<std::string> screens;
  const Outcome run =
      play({.keys = kToFirstMenu, .commandInterpreter = false, .onWait = [&](scenario::ScenarioMachine& machine) {
              screens.push_back(machine.screenText());
              return screens.size() <= steps.size() ? steps[screens.size() - 1] : "";
            }});
  ASSERT_TRUE(run.atMenu()) << run.stopMessage;
  ASSERT_EQ(screens.size(), steps.size() + 1);
  EXPECT_EQ(screens[1].substr(0, 3 * 81), "Type EXIT to return to QUELMORDANIX ..." + std::string(41, ' ') + "\n" +
                                              std::string(80, ' ') + "\nC:\\>" + std::string(76, ' ') + "\n");
  EXPECT_NE(screens[2].find("File not found"), std::string::npos);
  EXPECT_EQ(screens[3], screens[0]);
  EXPECT_EQ(run.machine->stdoutText(), "");
  EXPECT_TRUE(run.machine->programsRun().empty());
  EXPECT_GT(gameTurn, 1);
}

TEST(Exits, OsShellThatCannotStartIsFatal) {
  const Outcome run = play({.keys = kToFirstMenu + "so",
                            .before = [](scenario::ScenarioMachine& machine) { machine.setProgramResult(-1); }});
  EXPECT_EQ(run.status, 1) << run.stopMessage;
  EXPECT_EQ(run.machine->stderrText(), "ERROR: EFsystem\n");
  EXPECT_TRUE(run.machine->shutDownAtStderr);
}

}  // namespace
}  // namespace qmx
