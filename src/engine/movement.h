// Fleet movement at the end of a player's turn: large fleets standing on a
// black hole are lost, then the player's fleets count down one step and
// those that arrive join a garrison or fight for the system.
#pragma once

#include "game/state.h"

namespace qmx {

// Fleets that lose everything on a black hole: this many ships or more.
constexpr int16_t kBlackHoleShips = 20;

// Destroys every fleet of currentPlayer with kBlackHoleShips or more ships
// whose current route cell holds a black hole, and marks that route unsafe
// in the player's intel, both ways.
void BlackHoleCheck();

// Counts down the fleets of currentPlayer and handles their arrivals, in
// launch order; then deletes every fleet left with no ships.
void FleetAdvance();

}  // namespace qmx
