// Combat: a fleet arriving at a system its player does not own fights the
// whole garrison there until one side has no ships left.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace qmx {

// The two sides of the combat in progress.
extern int16_t combatAttackers;
extern int16_t combatDefenders;

// Fights combatAttackers against combatDefenders to the end. Returns 1 when
// the attacker wins (also when both sides fall to 0 together), 0 when the
// defender wins.
int16_t CombatResolve();

// The arrival of `fleet` at a destination its player does not own: the
// attacker looks at the system, the fight, and on a win the change of
// hands. Afterwards the fleet holds the surviving attackers and the system
// the surviving defenders.
void CombatOnArrival(Fleet* fleet);

void resetCombatState();

}  // namespace qmx
