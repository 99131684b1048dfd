#include "engine/combat.h"

#include "engine/events.h"
#include "game/random.h"
#include "screens/events.h"

namespace qmx {

int16_t combatAttackers = 0;
int16_t combatDefenders = 0;

void resetCombatState() {
  combatAttackers = 0;
  combatDefenders = 0;
}

int16_t CombatResolve() {
  for (;;) {
    // The defenders are tested first: when both sides fall in the same
    // exchange, the attacker has won.
    if (combatDefenders == 0) return 1;
    if (combatAttackers == 0) return 0;

    int k = combatAttackers / combatDefenders;
    if (k <= 0) k = 1;

    // Two draws per exchange, the attacker's first.
    if (randomDraw() % 2 == 1) combatAttackers = clamp16(combatAttackers - 3);
    if (randomDraw() % 2 == 1) combatDefenders = clamp16(combatDefenders - k);

    if (combatAttackers < 0) combatAttackers = 0;
    if (combatDefenders < 0) combatDefenders = 0;
  }
}

void CombatOnArrival(Fleet* fleet) {
  const int16_t attacker = fleet->player;
  const int16_t s = fleet->destination;
  StarSystem* system = systems[s];
  const int16_t defender = system->owner;

  // What the arrival sees before the fight; this is how a reconnaissance
  // ship gathers its information.
  SystemIntel& seen = players[attacker]->intel[s];
  seen.lastSeenTurn = gameTurn;
  seen.knownOwner = defender;
  seen.knownColour = players[defender]->colour;
  seen.knownGarrison = system->garrison;

  combatAttackers = fleet->ships;
  combatDefenders = system->garrison;
  const int16_t won = CombatResolve();

  // The report is shown while the fleet and the garrison still hold the
  // counts of before the fight.
  if (eventShownTo(attacker)) CombatReport(fleet, won);

  fleet->ships = combatAttackers;
  system->garrison = combatDefenders;
  if (won != 1) return;

  // The loser now believes the system neutral, garrison unknown (this may be
  // Neutral's own intel).
  SystemIntel& lost = players[defender]->intel[s];
  lost.knownOwner = 0;
  lost.knownColour = kUnknownColour;
  lost.knownGarrison = -1;

  system->owner = attacker;
  system->ownerFlag = 0;      // a conquered home system may revolt from now on
  system->deployTarget = -1;  // the loser's standing deployment ends

  players[attacker]->intel[s].knownProduction = system->production;
}

}  // namespace qmx
