#include "engine/fleets.h"

#include "game/generation.h"

namespace qmx {

namespace {

// Cell i of a route along one coordinate: the integer part of
// o + d * i / t, exact. Every cell lies between two map coordinates, so the
// numerator is never negative and integer division is the floor.
int16_t routeCell(int o, int d, int i, int t) { return static_cast<int16_t>((o * t + d * i) / t); }

}  // namespace

int16_t FleetLaunch(int16_t kind, int16_t ships, int16_t from, int16_t to) {
  // The ship checks come before the same-system check.
  if (ships <= 0) return 0;
  if (systems[from]->garrison < ships) return 0;
  if (from == to) return 0;

  systems[from]->garrison = clamp16(systems[from]->garrison - ships);

  Fleet* fleet = FleetAdd();
  fleet->kind = kind;
  fleet->player = currentPlayer;
  fleet->ships = ships;
  fleet->origin = from;
  fleet->destination = to;
  fleet->turnsTotal = TravelTime(from, to);
  fleet->turnsLeft = fleet->turnsTotal;
  FleetRoute(fleet);
  return fleet->turnsTotal;
}

void FleetRoute(Fleet* fleet) {
  const StarSystem* origin = systems[fleet->origin];
  const StarSystem* destination = systems[fleet->destination];
  const int t = fleet->turnsTotal;
  const int dx = destination->x - origin->x;
  const int dy = destination->y - origin->y;
  for (int i = 0; i <= t; ++i) {
    fleet->pathX[i] = routeCell(origin->x, dx, i, t);
    fleet->pathY[i] = routeCell(origin->y, dy, i, t);
  }
}

}  // namespace qmx
