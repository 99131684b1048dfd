/*
 * Walks the global systems and fleets to update totals, garrisons, scores and intel, clamping sums
 * to 16 bits as they are stored. EMdeploy gives its orders through FleetLaunch, which takes the
 * ships from the garrison. EMintel first copies what the player may see and then rates targets
 * from that copy, so a system hidden by fog is rated on old or assumed figures.
 */
#include "game/bookkeeping.h"

#include <algorithm>

#include "engine/fleets.h"
#include "game/state.h"

namespace qmx {

void EMproduction() {
  long total = 0;
  for (int i = 0; i < systemCount; ++i) {
    if (systems[i]->owner == currentPlayer) total += systems[i]->production;
  }
  players[currentPlayer]->totalProduction = clamp16(total);
}

void EMbuild() {
  for (int i = 0; i < systemCount; ++i) {
    StarSystem* system = systems[i];
    if (system->owner == currentPlayer) {
      system->garrison = clamp16(system->garrison + system->production);
    }
  }
}

// One walk over the systems and one over the fleets for all players at once.
void EMscores() {
  long score[kPlayerSlots] = {};
  const auto counted = [](int p) { return p >= 1 && p <= playerCount; };
  for (int i = 0; i < systemCount; ++i) {
    // Neutral's slot 0 is left out. A system without ships still gives kSystemScore, which keeps
    // its owner above the score of 0 that EMcheckend takes as defeat.
    if (counted(systems[i]->owner)) score[systems[i]->owner] += systems[i]->garrison + kSystemScore;
  }
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) {
    if (counted(fleet->player)) score[fleet->player] += fleet->ships;
  }
  for (int p = 1; p <= playerCount; ++p) players[p]->score = clamp16(score[p]);
}

void EMdeploy() {
  for (int i = 0; i < systemCount; ++i) {
    const StarSystem* system = systems[i];
    // A negative deployTarget means no standing order. The order itself is not changed here, so it
    // is repeated on the next call.
    if (system->owner != currentPlayer || system->deployTarget < 0) continue;
    // The full count while the garrison has more; otherwise the whole
    // garrison, which FleetLaunch refuses when it is empty.
    const int16_t ships = system->deployCount < system->garrison ? system->deployCount : system->garrison;
    FleetLaunch(kDeployment, ships, static_cast<int16_t>(i), system->deployTarget);
  }
}

void EMintel(int16_t p) {
  Player* player = players[p];

  for (int i = 0; i < systemCount; ++i) {
    const StarSystem* system = systems[i];
    SystemIntel& known = player->intel[i];
    if (system->owner == p || fogOfWar == 0) {
      known.lastSeenTurn = gameTurn;
      known.knownOwner = system->owner;
      known.knownColour = players[system->owner]->colour;
      known.knownProduction = system->production;
      known.knownGarrison = system->garrison;
    }
    // Counts down for hidden systems too. ComputerStrike sets travel time plus one, and
    // ComputerPickTarget passes over the system until this reaches 0.
    if (known.pendingTurns > 0) --known.pendingTurns;
  }

  // The player's systems, found once for all the distances below.
  int owned[kMaxSystems];
  int ownedCount = 0;
  for (int j = 0; j < systemCount; ++j) {
    if (systems[j]->owner == p) owned[ownedCount++] = j;
  }

  for (int i = 0; i < systemCount; ++i) {
    const StarSystem* system = systems[i];
    SystemIntel& known = player->intel[i];

    // Uses true ownership, not intel. A system the player owns gets 0, its distance to itself.
    int nearest = ownedCount > 0 ? system->travelTime[owned[0]] : kRatingNoNearest;
    for (int k = 1; k < ownedCount; ++k) nearest = std::min<int>(nearest, system->travelTime[owned[k]]);

    const int garrison = known.knownGarrison >= 0 ? known.knownGarrison : kRatingUnknownGarrison;
    const int production = known.knownProduction >= 0 ? known.knownProduction : 0;
    // Lower is more attractive. Nearest 3, mean 6, garrison 10 and production 8 give 3 + 6 + 10 -
    // 25 - 8 = -14; with garrison and production unknown it is 3 + 6 + 25 - 25 - 0 = 9.
    known.targetCost = clamp16(long{nearest} + system->meanTravel + garrison - kRatingOffset - production);
  }
}

}  // namespace qmx
