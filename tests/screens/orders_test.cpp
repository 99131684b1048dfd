// The order commands of the menu bar, played from the keyboard on a small
// hand-made position.
#include "screens/orders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/fixture.h"
#include "screens/menus.h"
#include "screens/reports.h"
#include "screens/system.h"
#include "window/windows.h"

namespace qmx::test {
namespace {

// Player 1 (human) and Player 2 (computer), four systems; the marker keys
// from Player 1's base, Achernor:
//   0 Achernor (2, 3) Player 1, 20 ships   (start)
//   1 Adhara   (2, 5) Player 2, 10 ships   {Right}{Right}
//   2 Alioth   (4, 3) Neutral,   5 ships   {Down}{Down}
//   3 Becrux   (2, 7) Player 1,  0 ships   {Right}{Right}{Right}{Right}
//   empty space                             {Up}
class Orders : public ScreensTest {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    resetMenuState();
    resetReportsState();
    resetSystemState();
    // Under fog the player's intel counts beside the true state of a system, so the loop below
    // fills it for 0 and 3, the two systems that Player 1 owns.
    fogOfWar = 1;
    addPlayers(1, 1);
    addSystem(2, 3, 1, 20);
    addSystem(2, 5, 2, 10);
    addSystem(4, 3, 0, 5);
    addSystem(2, 7, 1, 0);
    finishGalaxy();
    for (int i : {0, 3}) {
      players[1]->intel[i].knownOwner = 1;
      players[1]->intel[i].knownColour = players[1]->colour;
    }
    players[1]->homeSystem = players[1]->baseSystem = 0;
    players[2]->homeSystem = players[2]->baseSystem = 1;
    currentPlayer = 1;
    gameTurn = 3;
    startScreen();
    // The number of boxes open between commands; play() compares with it to find a box that was
    // not closed. Take it again whenever the screen is rebuilt.
    openWindows = stackCount;
  }

  void TearDown() override {
    resetMenuState();
    resetReportsState();
    resetSystemState();
    ScreensTest::TearDown();
  }

  // Runs a command on a script that it must use up; every box it opened is
  // closed again.
  void play(int16_t (*command)(), const std::string& keys, const std::string& what) {
    // Because the tones are cleared here, a buzzes() check after several calls of play() covers
    // the last call only.
    machine->clearTones();
    machine->pushKeys(keys);
    EXPECT_EQ(command(), 0) << what;
    EXPECT_EQ(machine->scriptLeft(), 0u) << what;
    EXPECT_EQ(stackCount, openWindows) << what << ": a box was left open";
    // -1 means that the box is closed; both the prompt and the marker must be gone, however the
    // command ended.
    EXPECT_EQ(promptBox, -1) << what;
    EXPECT_EQ(markerBox, -1) << what;
  }

  std::vector<int> garrisons() const {
    std::vector<int> list;
    for (int i = 0; i < systemCount; ++i) list.push_back(systems[i]->garrison);
    return list;
  }

  int openWindows = 0;
};

// A pick starts on the base, so a bare {Enter} takes Achernor as the source both times. The second
// order shows that a garrison may be emptied: its single ship leaves and 0 remains.
TEST_F(Orders, ReconSendsOneShip) {
  play(ECrecon, "{Enter}{Right}{Right}{Enter}", "recon to Adhara");
  systems[0]->garrison = 1;
  play(ECrecon, "{Enter}{Right}{Right}{Right}{Right}{Enter}", "the last ship to an own system");
  const std::vector<const Fleet*> fleets = fleetList();
  ASSERT_EQ(fleets.size(), 2u);
  EXPECT_EQ(fleets[0]->kind, kRecon);
  EXPECT_EQ(fleets[0]->ships, 1);
  EXPECT_EQ(fleets[0]->destination, 1);
  EXPECT_EQ(fleets[1]->destination, 3);
  EXPECT_EQ(systems[0]->garrison, 0);
  EXPECT_EQ(buzzes(), 0);
}

// Each script makes one wrong pick or presses Esc at one, which must give exactly one buzz and
// leave fleets, garrisons, standing deployment and base as they were. Deploy and attack ask for
// the source, then the number, then the target, so a 5 has already been typed when their target is
// refused.
TEST_F(Orders, WrongPicksBuzzAndChangeNothing) {
  struct Case {
    const char* what;
    int16_t (*command)();
    const char* keys;
  };
  const Case cases[] = {
      {"recon from empty space", ECrecon, "{Up}{Enter}"},
      {"recon from another player's system", ECrecon, "{Right}{Right}{Enter}"},
      {"recon from a neutral system", ECrecon, "{Down}{Down}{Enter}"},
      {"recon, Esc at the source", ECrecon, "{Esc}"},
      {"recon to its own source", ECrecon, "{Enter}{Enter}"},
      {"recon to empty space", ECrecon, "{Enter}{Up}{Enter}"},
      {"recon, Esc at the target", ECrecon, "{Enter}{Esc}"},
      {"deploy from another player's system", ECdeploy, "{Right}{Right}{Enter}"},
      {"deploy from empty space", ECdeploy, "{Up}{Enter}"},
      {"deploy to its own source", ECdeploy, "{Enter}5{Enter}{Enter}"},
      {"attack from a neutral system", ECattack, "{Down}{Down}{Enter}"},
      {"attack, Esc at the source", ECattack, "{Esc}"},
      {"attack on its own source", ECattack, "{Enter}5{Enter}{Enter}"},
      {"attack on empty space", ECattack, "{Enter}5{Enter}{Up}{Enter}"},
      {"base on another player's system", ECbase, "{Right}{Right}{Enter}"},
      {"base on empty space", ECbase, "{Up}{Enter}"},
  };
  // A standing deployment that differs from what the scripts type: if a refused deploy stored its
  // 5 too early, the count would no longer be 4.
  systems[0]->deployTarget = 3;
  systems[0]->deployCount = 4;
  const std::vector<int> before = garrisons();
  for (const Case& c : cases) {
    play(c.command, c.keys, c.what);
    EXPECT_EQ(buzzes(), 1) << c.what;
    EXPECT_EQ(fleetHead, nullptr) << c.what;
    EXPECT_EQ(garrisons(), before) << c.what;
    EXPECT_EQ(systems[0]->deployTarget, 3) << c.what;
    EXPECT_EQ(systems[0]->deployCount, 4) << c.what;
    EXPECT_EQ(players[1]->baseSystem, 0) << c.what;
  }
}

// Becrux has no ships, so recon and attack stop with a message there. The command runs twice:
// first it is held at the message to read the screen and the tone, then it is played to its end
// with a key that dismisses the message.
TEST_F(Orders, NoShipsAvailable) {
  const char* const toBecrux = "{Right}{Right}{Right}{Right}{Enter}";
  for (int16_t (*command)() : {ECrecon, ECattack}) {
    machine->clearTones();
    machine->pushKeys(toBecrux);
    // The command is abandoned while its message waits, so its boxes stay open. That is why the
    // box, pane and window state is reset and the screen started again before play() can check for
    // open boxes.
    runUntilWait(command);
    EXPECT_NE(machine->screenLines()[23].find("No ships available!"), std::string::npos);
    ASSERT_EQ(machine->tones().size(), 1u);
    EXPECT_EQ(machine->tones()[0].hz, 100);
    resetBoxesState();
    resetPanesState();
    resetWindowState();
    startScreen();
    openWindows = stackCount;
    play(command, std::string(toBecrux) + "x", "dismissed");
    EXPECT_EQ(fleetHead, nullptr);
  }
}

// Deployment is a standing order, so the number isn't limited by the garrison: 9999 is stored with
// 20 ships present. A target of -1 means none. The number is stored once the field is accepted, so
// giving up at the destination leaves target -1 and count 7, while Esc in the field keeps the old
// 2 and 6.
TEST_F(Orders, DeployStoresOrCancels) {
  struct Case {
    const char* what;
    const char* keys;
    int target;
    int count;
  };
  const Case cases[] = {
      {"to another player's system", "{Enter}5{Enter}{Right}{Right}{Enter}", 1, 5},
      {"to an own system", "{Enter}9999{Enter}{Right}{Right}{Right}{Right}{Enter}", 3, 9999},
      {"0 ships cancels without a second pick", "{Enter}0{Enter}", -1, 0},
      {"an empty field counts as 0", "{Enter}{Enter}", -1, 0},
      {"Esc at the destination cancels, keeping the number", "{Enter}7{Enter}{Esc}", -1, 7},
      {"empty space as destination cancels", "{Enter}7{Enter}{Up}{Enter}", -1, 7},
      {"Esc in the field changes nothing", "{Enter}{Esc}", 2, 6},
  };
  for (const Case& c : cases) {
    // Set again for each case, since the cases before it overwrite both values.
    systems[0]->deployTarget = 2;
    systems[0]->deployCount = 6;
    play(ECdeploy, c.keys, c.what);
    EXPECT_EQ(systems[0]->deployTarget, c.target) << c.what;
    EXPECT_EQ(systems[0]->deployCount, c.count) << c.what;
    EXPECT_EQ(buzzes(), 0) << c.what;
  }
  // Giving the order moves no ships: there is no fleet and the garrison is still 20.
  EXPECT_EQ(fleetHead, nullptr);
  EXPECT_EQ(systems[0]->garrison, 20);
}

TEST_F(Orders, AttackAsksForShipsWithTheSourceMarked) {
  // Draws the map as Player 1 sees it, so that the golden screen has it behind the marker and the
  // number field.
  ESmap(1);
  machine->pushKeys("{Enter}");
  runUntilWait(ECattack);
  EXPECT_TRUE(matchesGolden(*machine, "orders_attack_input"));
}

// Zero or an empty field ends the command before a target is asked for. The limit is the garrison
// itself: with 20 ships, 21 is refused and 20 is accepted.
TEST_F(Orders, AttackLaunchesUpToTheWholeGarrison) {
  play(ECattack, "{Enter}0{Enter}", "0 ships ends silently");
  play(ECattack, "{Enter}{Enter}", "an empty field ends silently");
  play(ECattack, "{Enter}{Esc}", "Esc in the field");
  EXPECT_EQ(buzzes(), 0);
  // The refused 21 buzzes and the field stays open, which is why the script needs Esc to get out.
  play(ECattack, "{Enter}21{Enter}{Esc}", "more than the garrison is refused in the field");
  EXPECT_EQ(buzzes(), 1);
  EXPECT_EQ(fleetHead, nullptr);

  play(ECattack, "{Enter}20{Enter}{Down}{Down}{Enter}", "the whole garrison on a neutral system");
  ASSERT_NE(fleetHead, nullptr);
  EXPECT_EQ(fleetHead->kind, kAttack);
  EXPECT_EQ(fleetHead->ships, 20);
  EXPECT_EQ(fleetHead->origin, 0);
  EXPECT_EQ(fleetHead->destination, 2);
  EXPECT_EQ(systems[0]->garrison, 0);
  EXPECT_EQ(buzzes(), 0);
}

// The second command is left at its first pick just to read the cursor, which must stand on Becrux
// at (2, 7), the new base, and no longer on Achernor.
TEST_F(Orders, BaseMovesWhereThePicksStart) {
  play(ECbase, "{Right}{Right}{Right}{Right}{Enter}", "base to Becrux");
  EXPECT_EQ(players[1]->baseSystem, 3);
  play(ECrecon, "{Esc}", "the next pick starts on Becrux");
  EXPECT_EQ(mapCursorRow, 2);
  EXPECT_EQ(mapCursorCol, 7);
}

// One turn played through the real menu table, with each step building on the position left by the
// one before. Only the end of the turn returns 1; the other commands return 0.
TEST_F(Orders, AHumanPlaysFromTheMenuBar) {
  MEmakemenu(" Menu ", mainMenu, kMainMenuItems);
  std::vector<int> columns;
  for (const MenuItem& item : mainMenu) columns.push_back(item.column);
  EXPECT_EQ(columns, (std::vector<int>{0, 6, 15, 22, 30, 38, 44}));

  struct Step {
    const char* keys;
    int result;
  };
  // The order matters: picks start on the base, so Recon, Deploy and Attack must come before Base
  // moves it to Becrux, or their arrow keys would lead elsewhere.
  const Step steps[] = {
      {"r{Enter}{Right}{Right}{Enter}", 0},           // Recon to Adhara
      {"d{Enter}3{Enter}{Down}{Down}{Enter}", 0},     // Deploy 3 a turn to Alioth
      {"a{Enter}10{Enter}{Right}{Right}{Enter}", 0},  // Attack Adhara with 10
      {"b{Right}{Right}{Right}{Right}{Enter}", 0},    // Base to Becrux
      {"i{Esc}", 0},                                  // Inspect, left at once
      {"s{Esc}", 0},                                  // System, left at once
      {"t", 1},                                       // end of turn
  };
  for (const Step& step : steps) {
    machine->pushKeys(step.keys);
    EXPECT_EQ(MErun(mainMenu, kMainMenuItems), step.result) << step.keys;
    EXPECT_EQ(machine->scriptLeft(), 0u) << step.keys;
  }
  const std::vector<const Fleet*> fleets = fleetList();
  // Recon and Attack launch at once; Deploy adds no fleet.
  ASSERT_EQ(fleets.size(), 2u);
  EXPECT_EQ(fleets[0]->kind, kRecon);
  EXPECT_EQ(fleets[1]->kind, kAttack);
  EXPECT_EQ(fleets[1]->ships, 10);
  // Achernor had 20 ships: one left on recon and 10 to attack, so 9 remain.
  EXPECT_EQ(garrisons(), (std::vector<int>{9, 10, 5, 0}));
  EXPECT_EQ(systems[0]->deployTarget, 2);
  EXPECT_EQ(systems[0]->deployCount, 3);
  EXPECT_EQ(players[1]->baseSystem, 3);
  // These steps don't go through play(), so no tones were cleared and this covers the whole turn.
  EXPECT_EQ(buzzes(), 0);
  EXPECT_EQ(systemChoice, -1);
}

}  // namespace
}  // namespace qmx::test
