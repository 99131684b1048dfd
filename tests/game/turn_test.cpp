// The game-turn loop on a small hand-made game of computer players.
#include "game/turn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/fixture.h"
#include "game/endgame.h"
#include "pc/headless.h"

namespace qmx {
namespace {

class TurnTest : public testing::SmallGame {
 protected:
  void SetUp() override {
    SmallGame::SetUp();
    resetTurnState();
    resetEndgameState();
    fogOfWar = 1;
    randomSeed(5);
    addPlayers(0, 3);
    addSystem(0, 0, 1, 60, 5);
    addSystem(0, 9, 3, 60, 5);
    addSystem(9, 0, 0, 10, 4);
    finishGalaxy();
    players[1]->baseSystem = 0;
    players[3]->baseSystem = 1;
    players[2]->alive = 0;  // out: holds nothing
    players[2]->totalProduction = 99;
  }
};

TEST_F(TurnTest, EveryLivingPlayerTakesOneTurnInSlotOrder) {
  Fleet* first = launch(1, kRecon, 1, 0, 2);
  Fleet* third = launch(3, kRecon, 1, 1, 2);

  EXPECT_EQ(EMturn(), 0);

  EXPECT_EQ(gameTurn, 1);
  EXPECT_EQ(currentPlayer, 4);
  EXPECT_EQ(std::string(turnMessage), "Player 3 is thinking ...");
  EXPECT_EQ(players[2]->totalProduction, 99);  // no bookkeeping for a player who is out
  EXPECT_EQ(players[1]->totalProduction, 5);
  // Each fleet moves once, at the end of its own player's turn.
  EXPECT_EQ(first->turnsLeft, first->turnsTotal - 1);
  EXPECT_EQ(third->turnsLeft, third->turnsTotal - 1);
  // Between player turns the map shows Neutral's view: its own system only.
  EXPECT_EQ(players[0]->intel[2].lastSeenTurn, 1);
  EXPECT_EQ(players[0]->intel[0].knownOwner, -1);
  // Scores as they stand after the last player turn.
  int inFlight = 0;
  for (const Fleet* f = fleetHead; f != nullptr; f = f->next) {
    if (f->player == 1) inFlight += f->ships;
  }
  EXPECT_EQ(players[1]->score, systems[0]->garrison + 50 + inFlight);
  EXPECT_EQ(std::string(endgameText), "");
}

// A name that fills its whole field, as a damaged file could hold, is told
// with its 8 characters and nothing after them.
TEST_F(TurnTest, NameFillingItsFieldStopsAtEightCharacters) {
  std::memset(players[3]->name, 'C', sizeof players[3]->name);
  EMturn();
  EXPECT_EQ(std::string(turnMessage), "CCCCCCCC is thinking ...");
}

TEST_F(TurnTest, BreakEndsTheProgramBeforeTheNextPlayerTurn) {
  breakPressed = 1;
  try {
    EMturn();
    FAIL() << "the program went on";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 0);
  }
  EXPECT_EQ(systems[0], nullptr);  // the game was released by the shutdown
  EXPECT_EQ(players[1], nullptr);
}

}  // namespace
}  // namespace qmx
