#include "game/bookkeeping.h"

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

void EMscores() {
  for (int p = 1; p <= playerCount; ++p) {
    long score = 0;
    for (int i = 0; i < systemCount; ++i) {
      if (systems[i]->owner == p) score += systems[i]->garrison + kSystemScore;
    }
    for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) {
      if (fleet->player == p) score += fleet->ships;
    }
    players[p]->score = clamp16(score);
  }
}

void EMdeploy() {
  for (int i = 0; i < systemCount; ++i) {
    const StarSystem* system = systems[i];
    if (system->owner != currentPlayer || system->deployTarget < 0) continue;
    // The full count while the garrison has more; otherwise the whole
    // garrison, which FleetLaunch refuses when it is empty.
    const int16_t ships =
        system->deployCount < system->garrison ? system->deployCount : system->garrison;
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
    if (known.pendingTurns > 0) --known.pendingTurns;
  }

  for (int i = 0; i < systemCount; ++i) {
    const StarSystem* system = systems[i];
    SystemIntel& known = player->intel[i];

    bool ownsAny = false;
    int nearest = 0;
    for (int j = 0; j < systemCount; ++j) {
      if (systems[j]->owner != p) continue;
      if (!ownsAny || system->travelTime[j] < nearest) nearest = system->travelTime[j];
      ownsAny = true;
    }
    if (!ownsAny) nearest = kRatingNoNearest;

    const int garrison = known.knownGarrison >= 0 ? known.knownGarrison : kRatingUnknownGarrison;
    const int production = known.knownProduction >= 0 ? known.knownProduction : 0;
    known.targetCost =
        clamp16(long{nearest} + system->meanTravel + garrison - kRatingOffset - production);
  }
}

}  // namespace qmx
