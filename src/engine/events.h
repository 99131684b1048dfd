// Who gets to see an event of the turn engine (a black-hole loss, a combat,
// a revolt): the player concerned when he is human, and everybody when fog
// of war is off. Showing an event never draws from the random generator, so
// the course of the game does not depend on it.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace qmx {

inline bool eventShownTo(int16_t player) { return players[player]->isHuman != 0 || fogOfWar == 0; }

}  // namespace qmx
