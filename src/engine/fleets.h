// Fleet launch: the only way a fleet comes into being during play. The
// ships leave the source garrison at once and the whole route is laid out
// in advance, one map cell per turn of travel.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace qmx {

// Launches a fleet of `currentPlayer` from system `from` to system `to`.
// Returns the travel time in turns, or 0 when the launch is refused (no
// ships, more ships than the garrison holds, or from = to); a refusal
// changes nothing and shows nothing.
int16_t FleetLaunch(int16_t kind, int16_t ships, int16_t from, int16_t to);

// Fills pathX and pathY, cells 0 .. turnsTotal, of a fleet whose origin,
// destination and turnsTotal are set.
void FleetRoute(Fleet* fleet);

}  // namespace qmx
