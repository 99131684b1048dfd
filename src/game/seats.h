// Who plays at the keyboard, told to the machine (pc::seatsAre and
// pc::keyboardTo): the human players of the game in play, and who holds the
// keyboard between player turns. On one PC nobody listens; online, the
// server shows each player only what is his to see and takes keys only from
// the player who holds the keyboard.
#pragma once

#include <cstdint>

namespace qmx {

// The human players of the game in play, by slot and name.
void tellSeats();

// The human who plays after currentPlayer: the next living human slot,
// wrapping into the next game turn; 0 when there is none.
int16_t nextHumanToPlay();

// A game loaded from the System menu: its human players, and the keyboard,
// for his eyes alone, to the human whose orders go on in it.
void seatsOfLoadedGame();

}  // namespace qmx
