/*
 * Keeps the one running game in globals: tables of record pointers, a doubly linked fleet list and
 * 16-bit counters. Record memory comes from allocateRecord, which can be told to fail, and is
 * given back with delete. EMend empties the systems, players and fleets; resetGameState calls it
 * and goes on to the black holes, names and counters.
 */
#include "game/state.h"

#include <cstring>
#include <new>

#include "window/video.h"

namespace qmx {

const char* const starNames[kMaxSystems] = {
    "Achernor", "Adhara", "Alioth", "Becrux", "Canopus", "Deneb",  "Diphda", "Dubhe",   "Eltanin", "Enif",    "Gacrux",
    "Gienah",   "Hadar",  "Kochab", "Merak",  "Mizan",   "Murzim", "Nunki",  "Phecda",  "Pollux",  "Procyon", "Regulus",
    "Rigil",    "Saiph",  "Shaula", "Sirius", "Sol",     "Spica",  "Suhail", "Trantor", "Vega",    "Zubenubi"};

namespace {
// The unchanged copy that resetGameState restores from, since playerNames itself is overwritten.
constexpr char kShippedPlayerNames[kPlayerSlots][kNameSize] = {"Neutral",  "Player 1", "Player 2", "Player 3",
                                                               "Player 4", "Player 5", "Player 6"};
}

char playerNames[kPlayerSlots][kNameSize] = {"Neutral",  "Player 1", "Player 2", "Player 3",
                                             "Player 4", "Player 5", "Player 6"};

// Light cyan for Neutral (and for an owner not known), then yellow, light
// red, light green, light magenta, white and brown.
const int16_t playerColours[kPlayerSlots] = {11, 14, 12, 10, 13, 15, 6};

StarSystem* systems[kMaxSystems] = {};
Player* players[kPlayerSlots] = {};
BlackHole* blackHoles[kMaxBlackHoles] = {};

Fleet* fleetHead = nullptr;
Fleet* fleetTail = nullptr;

int16_t gameTurn = 0;
int16_t currentPlayer = 0;
int16_t fogOfWar = 0;
int16_t systemCount = 0;
int16_t playerCount = 0;
int16_t humanCount = 0;
int16_t blackHoleCount = 0;
int16_t shipSpeed = 0;
volatile int16_t breakPressed = 0;
int16_t diskErrorSeen = 0;

namespace {
// Game records still allowed before memory "runs out"; negative: no limit.
int recordsBeforeFailure = -1;
}  // namespace

void* allocateRecord(std::size_t size) noexcept {
  // Zero is never lowered, so once the allowance is used up every later call fails too. After
  // failAllocationsAfter(2) two records succeed and the third gets null.
  if (recordsBeforeFailure == 0) return nullptr;
  if (recordsBeforeFailure > 0) --recordsBeforeFailure;
  return ::operator new(size, std::nothrow);
}

void failAllocationsAfter(int n) { recordsBeforeFailure = n; }

int16_t clamp16(long value) {
  // Both limits are tested before the cast, which would turn 40000 into -25536 instead of 32767.
  if (value > INT16_MAX) return INT16_MAX;
  if (value < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(value);
}

void FleetAppend(Fleet* fleet) {
  fleet->next = nullptr;
  // The old tail has to be read before fleetTail moves. In an empty list it is null, and the fleet
  // becomes the head as well.
  fleet->prev = fleetTail;
  if (fleetTail != nullptr) {
    fleetTail->next = fleet;
  } else {
    fleetHead = fleet;
  }
  fleetTail = fleet;
}

Fleet* FleetAdd() {
  Fleet* fleet = newRecord<Fleet>(kTagFleetAdd);
  FleetAppend(fleet);
  return fleet;
}

// A missing neighbour means the fleet stands at that end, so the head or tail moves instead;
// deleting the only fleet leaves both null. A caller walking the list must take fleet->next before
// this call.
void FleetDelete(Fleet* fleet) {
  if (fleet->prev != nullptr) {
    fleet->prev->next = fleet->next;
  } else {
    fleetHead = fleet->next;
  }
  if (fleet->next != nullptr) {
    fleet->next->prev = fleet->prev;
  } else {
    fleetTail = fleet->prev;
  }
  fleet->next = nullptr;
  fleet->prev = nullptr;
  delete fleet;
}

void EMend() {
  // Taken by reference so that the table slot itself becomes null; a second EMend then finds
  // nothing to delete.
  for (StarSystem*& system : systems) {
    delete system;
    system = nullptr;
  }
  for (Player*& player : players) {
    delete player;
    player = nullptr;
  }
  while (fleetHead != nullptr) FleetDelete(fleetHead);
}

void resetGameState() {
  EMend();
  for (BlackHole*& hole : blackHoles) {
    delete hole;
    hole = nullptr;
  }
  std::memcpy(playerNames, kShippedPlayerNames, sizeof playerNames);
  gameTurn = 0;
  currentPlayer = 0;
  fogOfWar = 0;
  systemCount = 0;
  playerCount = 0;
  humanCount = 0;
  blackHoleCount = 0;
  shipSpeed = 0;
  breakPressed = 0;
  diskErrorSeen = 0;
  recordsBeforeFailure = -1;
}

}  // namespace qmx
