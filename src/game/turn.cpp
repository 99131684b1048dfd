#include "game/turn.h"

#include <cstdio>

#include "engine/computer.h"
#include "engine/movement.h"
#include "engine/revolts.h"
#include "game/bookkeeping.h"
#include "game/endgame.h"
#include "game/shutdown.h"
#include "game/state.h"
#include "pc/pc.h"

namespace qmx {

char turnMessage[80] = {};

namespace {

constexpr int16_t kEndOfTurn = 1;  // a menu result that ends the player's turn
constexpr int16_t kGameOver = 2;

// The human's orders: the keyboard is handed over, then menu commands follow
// one another, intel refreshed before each, until one ends the turn or the
// game. The menu bar comes with the screens; until then the turn ends at once.
int16_t humanOrders(const Player& p) {
  snprintf(turnMessage, sizeof turnMessage, "%s, press a key to go ahead ...", p.name);
  EMintel(currentPlayer);
  return kEndOfTurn;
}

void computerOrders(const Player& p) {
  snprintf(turnMessage, sizeof turnMessage, "%s is thinking ...", p.name);
  EMintel(currentPlayer);
  ComputerTurn();
}

// One player turn of currentPlayer; false when it ended with a quit.
bool playerTurn() {
  const Player& p = *players[currentPlayer];
  EMproduction();
  EMbuild();
  EMscores();
  EMdeploy();

  if (p.isHuman == 1) {
    if (humanOrders(p) != kEndOfTurn) return false;
  } else {
    computerOrders(p);
  }

  BlackHoleCheck();
  FleetAdvance();
  RevoltCheck();
  EMintel(0);  // between player turns the map shows Neutral's view
  EMscores();
  return true;
}

}  // namespace

int16_t EMturn() {
  gameTurn = clamp16(long{gameTurn} + 1);
  for (currentPlayer = 1; currentPlayer <= playerCount; ++currentPlayer) {
    if (breakPressed) {
      EMshutdown();
      pc::exitProgram(0);
    }
    if (players[currentPlayer]->alive != 0 && !playerTurn()) return kGameOver;
  }
  return EMcheckend();
}

void resetTurnState() { turnMessage[0] = '\0'; }

}  // namespace qmx
