#include "engine/revolts.h"

#include "engine/events.h"
#include "game/random.h"
#include "screens/events.h"

namespace qmx {

void RevoltCheck() {
  for (int i = 0; i < systemCount; ++i) {
    StarSystem* system = systems[i];
    // A home system held by its first owner is not tested and makes no draw.
    if (system->owner != currentPlayer || system->ownerFlag != 0) continue;

    const int thin = kRevoltGarrison - system->garrison;
    const int16_t chance = clamp16(system->garrison < kRevoltGarrison ? long{thin} * thin : 0);
    // Less than or equal: even a strong garrison revolts on a draw of 0.
    if (randomDraw() % 10000 > chance) continue;

    const int16_t owner = system->owner;
    // Shown while the system still belongs to its owner.
    if (eventShownTo(owner)) RevoltReport(i);

    SystemIntel& known = players[owner]->intel[i];
    known.knownOwner = 0;
    known.knownColour = kUnknownColour;
    known.knownGarrison = -1;
    system->owner = 0;
    system->deployTarget = -1;
  }
}

}  // namespace qmx
