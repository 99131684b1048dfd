#include "game/turn.h"

#include <cstdio>

#include "engine/computer.h"
#include "engine/movement.h"
#include "engine/revolts.h"
#include "game/bookkeeping.h"
#include "game/endgame.h"
#include "game/hangup.h"
#include "game/seats.h"
#include "game/state.h"
#include "pc/pc.h"
#include "screens/boxes.h"
#include "screens/menus.h"
#include "screens/orders.h"
#include "screens/panes.h"
#include "screens/reports.h"

namespace qmx {

char turnMessage[80] = {};

namespace {

constexpr int16_t kStayInMenu = 0;
constexpr int16_t kEndOfTurn = 1;  // a menu result that ends the player's turn
constexpr int16_t kGameOver = 2;

// A game loaded from the System menu replaces currentPlayer with the slot it
// was saved in; a game saved before its first or after its last player turn
// names no player, and then this player turn is over.
bool currentPlayerIsAPlayer() { return currentPlayer >= 1 && currentPlayer <= playerCount; }

// The human's orders: the keyboard is handed over, then menu commands follow
// one another, intel and map refreshed before each, until one ends the turn
// or the game. The player record is looked up anew each time, since Load
// Game replaces every record.
int16_t humanOrders() {
  humanOrdersBegin();
  // The hand-over message and its beep are for every player to see; from
  // the key that answers it the screen is this player's alone.
  pc::keyboardTo(currentPlayer, false);
  snprintf(turnMessage, sizeof turnMessage, "%.8s, press a key to go ahead ...", players[currentPlayer]->name);
  ESmessage(turnMessage, 2000, 1);
  pc::keyboardTo(currentPlayer, true);
  int16_t result = kStayInMenu;
  while (result == kStayInMenu) {
    if (!currentPlayerIsAPlayer()) return kStayInMenu;
    EMintel(currentPlayer);
    ESmap(currentPlayer);
    result = MErun(mainMenu, kMainMenuItems);
  }
  return result;
}

// The map is not redrawn for a computer player: it keeps showing Neutral's
// view from the end of the previous player turn.
void computerOrders() {
  snprintf(turnMessage, sizeof turnMessage, "%.8s is thinking ...", players[currentPlayer]->name);
  ESmessage(turnMessage, 2000, 0);
  EMintel(currentPlayer);
  ComputerTurn();
}

// One player turn of currentPlayer; false when it ended with a quit.
bool playerTurn() {
  EMproduction();
  EMbuild();
  EMscores();
  ERscores();
  EMdeploy();
  ESstatus();
  gameIsWhole();

  if (players[currentPlayer]->isHuman == 1) {
    const int16_t result = humanOrders();
    gameIsWhole();
    if (result == kStayInMenu) {  // a game loaded between player turns
      pc::keyboardTo(nextHumanToPlay(), false);
      return true;
    }
    if (result != kEndOfTurn) return false;
  } else {
    computerOrders();
    gameIsWhole();
  }

  BlackHoleCheck();
  FleetAdvance();
  RevoltCheck();
  // Between player turns the map shows Neutral's view: with fog of war on it
  // gives nothing away to the next player at the keyboard.
  EMintel(0);
  ESmap(0);
  EMscores();
  gameIsWhole();
  ERscores();
  // The screen is everybody's again (the map and the scores just drawn show
  // at its next refresh), and the keyboard the next human's.
  pc::keyboardTo(nextHumanToPlay(), false);
  return true;
}

}  // namespace

int16_t EMturn() {
  gameTurn = clamp16(long{gameTurn} + 1);
  for (currentPlayer = 1; currentPlayer <= playerCount; ++currentPlayer) {
    if (breakPressed) ESquit();
    if (players[currentPlayer]->alive != 0 && !playerTurn()) return kGameOver;
  }
  return EMcheckend();
}

void resetTurnState() { turnMessage[0] = '\0'; }

}  // namespace qmx
