// The game-turn loop: every living player, in slot order, gets one player
// turn (bookkeeping, orders, then the turn engine for that player alone),
// and the end-of-game check closes the game turn.
#pragma once

#include <cstdint>

namespace qmx {

// The latest of the two turn messages ("... press a key to go ahead ...",
// "... is thinking ...").
extern char turnMessage[80];

// Runs one game turn. 2 when the game is over (a quit, or the end-of-game
// check ended it), otherwise 0. Ctrl-C / Ctrl-Break seen between player turns
// shut the program down with exit status 0.
int16_t EMturn();

void resetTurnState();

}  // namespace qmx
