/*
 * Builds a new game in dependent stages and supplies the travel-time arithmetic used during play.
 * Names, map cells and homes are chosen into local arrays first, then copied into newly allocated
 * records held by the global tables. Travel tables need every system placed, and the first intel
 * needs owners and players in place, so the stages of EMbegin cannot be swapped freely. The order
 * of random draws matters as well: moving one changes everything drawn after it.
 */
#include "game/generation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "game/random.h"
#include "screens/boxes.h"
#include "window/screen.h"
#include "window/video.h"

namespace qmx {

namespace {

// Whole part of the square root: the largest n with n * n <= value.
int wholeSqrt(int value) {
  int n = 0;
  while ((n + 1) * (n + 1) <= value) ++n;
  return n;
}

}  // namespace

int16_t TravelTime(int from, int to) { return TravelTime(*systems[from], *systems[to], shipSpeed); }

int16_t TravelTime(const StarSystem& from, const StarSystem& to, int speed) {
  const int dRow = to.x - from.x;
  const int dCol = to.y - from.y;
  int distance;
  if (dCol == 0) {
    distance = std::abs(dRow);
  } else if (dRow == 0) {
    distance = std::abs(dCol);
  } else {
    // The fraction is dropped before the division by speed: offsets 1 and 1 give distance 1, so
    // one turn at speed 1, not two.
    distance = wholeSqrt(dRow * dRow + dCol * dCol);
  }
  int turns = distance / speed;
  // A started turn counts in full: distance 5 at speed 2 is 2 with remainder 1, so 3 turns.
  if (distance % speed != 0) ++turns;
  return static_cast<int16_t>(turns);
}

TravelTable travelTable(const StarSystem* const* systems, int count, int index, int speed) {
  TravelTable table{};
  long sum = 0;
  for (int j = 0; j < count; ++j) {
    table.turns[j] = TravelTime(*systems[index], *systems[j], speed);
    sum += table.turns[j];
  }
  // The system's own 0 is part of the mean: turns 0, 3 and 4 give 7 / 3 = 2. The count must be at
  // least 1.
  table.mean = static_cast<int16_t>(sum / count);
  return table;
}

void EMnames(char (*names)[kNameSize]) {
  int chosen[kMaxSystems];
  for (int i = 0; i < systemCount; ++i) {
    // Repeated picks are drawn again, so the number of draws varies. systemCount must not exceed
    // kMaxSystems, or the search for an unused index would never end.
    int k = randomDraw() % kMaxSystems;
    while (std::find(chosen, chosen + i, k) != chosen + i) k = randomDraw() % kMaxSystems;
    chosen[i] = k;
  }
  const char* sorted[kMaxSystems];
  for (int i = 0; i < systemCount; ++i) sorted[i] = starNames[chosen[i]];
  // Sorting makes system index order alphabetical, which the fixed homes in EMhomes rely on.
  std::sort(sorted, sorted + systemCount, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
  for (int i = 0; i < systemCount; ++i) {
    std::memset(names[i], 0, kNameSize);
    // Copying one byte less than the cleared field keeps a terminating zero; a longer name is cut.
    std::strncpy(names[i], sorted[i], kNameSize - 1);
  }
}

// Systems take the first systemCount cells and black holes the rest. Each new cell is compared
// with all earlier ones, so no black hole shares a cell with a system or another hole.
void EMplaces(MapCell* cells) {
  const int count = systemCount + blackHoleCount;
  for (int i = 0; i < count; ++i) {
    MapCell cell;
    bool taken;
    do {
      cell.row = static_cast<int16_t>(randomDraw() % kMapRows);
      cell.column = static_cast<int16_t>(randomDraw() % kMapCols);
      taken = std::any_of(cells, cells + i, [&](const MapCell& earlier) {
        return earlier.row == cell.row && earlier.column == cell.column;
      });
    } while (taken);
    cells[i] = cell;
  }
}

void EMhomes(int16_t* homes) {
  // The halving drops the remainder: 5 systems and 2 players give 2 > 2, which is false, so the
  // homes are systems 0 and 1. With 6 systems they are drawn.
  if (systemCount / 2 > playerCount) {
    for (int i = 1; i <= playerCount; ++i) {
      int h = randomDraw() % systemCount;
      while (std::find(homes + 1, homes + i, h) != homes + i) h = randomDraw() % systemCount;
      homes[i] = static_cast<int16_t>(h);
    }
  } else {
    // Few systems for the players: the alphabetically first ones, no draw.
    for (int i = 1; i <= playerCount; ++i) homes[i] = static_cast<int16_t>(i - 1);
  }
}

void EMbegin() {
  char names[kMaxSystems][kNameSize];
  MapCell cells[kMaxSystems + kMaxBlackHoles];
  int16_t homes[kPlayerSlots] = {};

  // Shown during the generation, which may take a moment on a slow machine.
  ESprompt(" Game Setup ", "Working ... please wait");
  Wrefresh();

  EMnames(names);
  EMplaces(cells);
  EMhomes(homes);

  for (int i = 0; i < systemCount; ++i) {
    StarSystem* system = newRecord<StarSystem>(kTagEMbegin);
    system->index = static_cast<int16_t>(i);
    std::memcpy(system->name, names[i], kNameSize);
    system->x = cells[i].row;
    system->y = cells[i].column;
    // Production is 1 to 10 and garrison 1 to 25. Home systems draw here too, although their
    // values are replaced later.
    system->production = static_cast<int16_t>(randomDraw() % 10 + 1);
    system->garrison = static_cast<int16_t>(randomDraw() % 25 + 1);
    system->owner = 0;
    system->ownerFlag = 0;
    system->deployTarget = -1;
    system->deployCount = 0;
    systems[i] = system;
  }

  // A separate pass, because each table reads the positions of all systems.
  for (int i = 0; i < systemCount; ++i) {
    const TravelTable table = travelTable(systems, systemCount, i, shipSpeed);
    std::memcpy(systems[i]->travelTime, table.turns, sizeof table.turns);
    systems[i]->meanTravel = table.mean;
  }

  for (int k = 0; k < blackHoleCount; ++k) {
    BlackHole* hole = newRecord<BlackHole>(kTagEMbegin);
    hole->x = cells[systemCount + k].row;
    hole->y = cells[systemCount + k].column;
    blackHoles[k] = hole;
  }

  for (int i = 0; i <= playerCount; ++i) {
    Player* player = newRecord<Player>(kTagEMbegin);
    player->index = static_cast<int16_t>(i);
    player->alive = 1;
    // Humans fill slots 1 to humanCount, computer players the slots after them; slot 0 is Neutral.
    player->isHuman = (i >= 1 && i <= humanCount) ? 1 : 0;
    std::memcpy(player->name, playerNames[i], kNameSize);
    player->colour = playerColours[i];
    player->homeSystem = homes[i];
    player->baseSystem = homes[i];
    players[i] = player;
  }
  // Neutral has no home; its base is never read, and -1 keeps it out of
  // every system's way.
  players[0]->homeSystem = -1;
  players[0]->baseSystem = -1;

  for (int i = 1; i <= playerCount; ++i) {
    StarSystem* home = systems[homes[i]];
    home->owner = static_cast<int16_t>(i);
    // The flag exempts the system from RevoltCheck. The home garrison below comes out at 50 to 74.
    home->ownerFlag = 1;
    home->production = 5;
    home->garrison = static_cast<int16_t>(randomDraw() % 25 + 50);
  }

  // Runs after the homes are set so that, without fog, the intel holds their final owner and
  // garrison. Under fog even a player's own home starts unknown, marked by -1, until EMintel fills
  // it in.
  for (int p = 0; p <= playerCount; ++p) {
    for (int j = 0; j < systemCount; ++j) {
      const StarSystem* system = systems[j];
      SystemIntel& known = players[p]->intel[j];
      known.system = static_cast<int16_t>(j);
      known.lastSeenTurn = 0;
      known.pendingTurns = 0;
      known.targetCost = -1;
      if (fogOfWar) {
        known.knownOwner = -1;
        known.knownColour = kUnknownColour;
        known.knownProduction = -1;
        known.knownGarrison = -1;
      } else {
        known.knownOwner = system->owner;
        known.knownColour = players[system->owner]->colour;
        known.knownProduction = system->production;
        known.knownGarrison = system->garrison;
      }
      // Every route counts as safe until BlackHoleCheck destroys a fleet on it and clears both
      // directions.
      for (int k = 0; k < systemCount; ++k) known.routeSafe[k] = 1;
    }
  }

  ESendprompt();
}

}  // namespace qmx
