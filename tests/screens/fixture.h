// A small hand-made game on a fresh headless machine with a clean window
// library and clean screen globals, for the tests of the game's boxes,
// panes and event reports.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/fixture.h"
#include "pc/headless.h"
#include "screens/boxes.h"
#include "screens/golden.h"
#include "screens/panes.h"
#include "window/library.h"

namespace qmx::test {

class ScreensTest : public qmx::testing::SmallGame {
 protected:
  void SetUp() override {
    clearGame();
    resetWindowState();
    resetBoxesState();
    resetPanesState();
    machine = pc::installHeadless();
  }

  void TearDown() override {
    resetBoxesState();
    resetPanesState();
    resetWindowState();
    SmallGame::TearDown();
  }

  // The window library started as the game starts it, without title box
  // or panes.
  void startLibrary() {
    Winit();
    titledFrameStyle = 2;
  }

  // The whole screen of the game: the title box passed with a key, the
  // three panes open.
  void startScreen() {
    machine->pushKeys("{Enter}");
    ESbegin();
  }

  // Runs `step` until it waits for a key the script does not have, and
  // leaves its screen on the page.
  template <class Step>
  void runUntilWait(Step step) {
    EXPECT_THROW(step(), pc::KeyScriptExhausted);
  }

  // Two players (Player 1 human, Player 2 computer) and five systems:
  //   0 Achernor (2, 3) Player 1     1 Adhara (5, 10) Player 2
  //   2 Alioth (10, 6) Neutral       3 Becrux (15, 17) Neutral
  //   4 Canopus (0, 0) Player 1
  // Player 1 knows his own systems; under fog of war he knows nothing else.
  // In flight, in list order: a recon ship of Player 1 still on its launch
  // cell, one two cells out, an attack fleet and a deployment of Player 1 on
  // the same cell, an attack fleet of Player 1, an attack fleet of Player 2.
  void buildGalaxy(int fog) {
    fogOfWar = static_cast<int16_t>(fog);
    addPlayers(1, 1);
    addSystem(2, 3, 1, 200);
    addSystem(5, 10, 2, 150);
    addSystem(10, 6, 0, 8);
    addSystem(15, 17, 0, 5);
    addSystem(0, 0, 1, 100);
    finishGalaxy();
    for (int i : {0, 4}) {
      players[1]->intel[i].knownOwner = 1;
      players[1]->intel[i].knownColour = players[1]->colour;
    }
    alongRoute(launch(1, kRecon, 1, 0, 2), 0);
    alongRoute(launch(1, kRecon, 1, 0, 2), 2);
    alongRoute(launch(1, kAttack, 30, 0, 1), 1);
    alongRoute(launch(1, kDeployment, 10, 0, 1), 1);
    alongRoute(launch(1, kAttack, 40, 4, 3), 3);
    alongRoute(launch(2, kAttack, 50, 1, 0), 2);
    currentPlayer = 1;
    gameTurn = 7;
    players[1]->totalProduction = 10;
    players[1]->score = 123;
  }

  // Puts a fleet on the given cell of its route.
  static void alongRoute(Fleet* fleet, int cell) {
    ASSERT_NE(fleet, nullptr);
    fleet->turnsLeft = static_cast<int16_t>(fleet->turnsTotal - cell);
  }

  // Counts the error buzzes among the tones.
  int buzzes() const {
    int n = 0;
    for (const pc::Tone& tone : machine->tones()) n += (tone.hz == kBuzzHz && tone.ms == kBuzzMs);
    return n;
  }
};

}  // namespace qmx::test
