/*
 * Moves the current player's fleets along their stored routes. One pass destroys large fleets on
 * black holes, the other counts down and settles arrivals. Both delete from the fleet list while
 * walking it, so each saves the next pointer first.
 */
#include "engine/movement.h"

#include "engine/combat.h"
#include "engine/events.h"
#include "screens/events.h"

namespace qmx {

namespace {

bool blackHoleAt(int16_t x, int16_t y) {
  for (int k = 0; k < blackHoleCount; ++k) {
    // A game loaded at program start has the count but no black holes.
    const BlackHole* hole = blackHoles[k];
    if (hole != nullptr && hole->x == x && hole->y == y) return true;
  }
  return false;
}

void arrive(Fleet* fleet) {
  StarSystem* destination = systems[fleet->destination];
  if (destination->owner != currentPlayer) CombatOnArrival(fleet);
  // The owner is read again because CombatOnArrival may have changed it. Zeroing ships afterwards
  // lets FleetAdvance delete the fleet.
  if (destination->owner == currentPlayer) {
    destination->garrison = clamp16(destination->garrison + fleet->ships);
    fleet->ships = 0;
  }
}

}  // namespace

void BlackHoleCheck() {
  Fleet* next = nullptr;
  for (Fleet* fleet = fleetHead; fleet != nullptr; fleet = next) {
    next = fleet->next;
    if (fleet->player != currentPlayer || fleet->ships < kBlackHoleShips) continue;

    // Turns already travelled: 5 in total with 3 left gives cell 2; a fleet just launched is on
    // cell 0, its origin.
    const int i = fleet->turnsTotal - fleet->turnsLeft;
    if (!blackHoleAt(fleet->pathX[i], fleet->pathY[i])) continue;

    if (eventShownTo(fleet->player)) BlackHoleReport(fleet);

    Player* owner = players[fleet->player];
    owner->intel[fleet->origin].routeSafe[fleet->destination] = 0;
    owner->intel[fleet->destination].routeSafe[fleet->origin] = 0;
    FleetDelete(fleet);
  }
}

void FleetAdvance() {
  Fleet* next = nullptr;
  for (Fleet* fleet = fleetHead; fleet != nullptr; fleet = next) {
    next = fleet->next;
    if (fleet->player == currentPlayer) {
      const int16_t left = fleet->turnsLeft;
      fleet->turnsLeft = clamp16(left - 1);
      // The count before the decrement decides: a fleet with turnsLeft 1 drops to 0 now and
      // arrives on the next call.
      if (left == 0) arrive(fleet);
    }
    // Every arrival ends here: its ships have joined a garrison or are lost.
    if (fleet->ships == 0) FleetDelete(fleet);
  }
}

}  // namespace qmx
