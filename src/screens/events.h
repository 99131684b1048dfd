// The turn engine's events on the screen: the system or fleet concerned is
// marked on the star map and a box beside the marker tells what happened.
#pragma once

#include "game/state.h"

namespace qmx {

// The combat just resolved: combatAttackers and combatDefenders hold the
// survivors, while the fleet's ships and the destination's garrison still
// hold the counts from before the fight.
void CombatReport(const Fleet* fleet, int attackerWon);
// A fleet lost on a black hole at its current route cell.
void BlackHoleReport(const Fleet* fleet);
// System i revolts; shown while it still belongs to its owner.
void RevoltReport(int system);

}  // namespace qmx
