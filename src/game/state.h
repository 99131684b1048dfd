// The game state: the records of one game, the fixed tables, the fleet list
// and the game globals. Every game routine reads and writes these directly.
//
// Records are plain structs of 16-bit fields in the order of the saved-game
// file; the file is written and read field by field (savefile_format.h), never
// by copying these structs, so the in-memory fleet links are real pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "window/video.h"

namespace qmx {

constexpr int kMaxSystems = 32;
constexpr int kMaxPlayers = 6;  // players 1..6; slot 0 is Neutral
constexpr int kPlayerSlots = 7;
constexpr int kMaxBlackHoles = 8;
constexpr int kRouteCells = 30;
constexpr int kNameSize = 9;  // 8 characters and the NUL
constexpr int kMapRows = 18;  // x: 0..17
constexpr int kMapCols = 19;  // y: 0..18

// Every game number is 16 bits. Arithmetic is done in wider integers and the
// result is clamped into -32768..32767 where it is stored, so that a score or
// a garrison past 32767 sticks at the top instead of wrapping negative.
int16_t clamp16(long value);

// Memory for a game record (system, black hole, player, fleet), whoever
// creates it, so that a test can make memory run out at a chosen record.
// Null when memory runs out. Records are released with plain delete.
void* allocateRecord(std::size_t size) noexcept;
// Test hook: the next n game records are allocated, every later one fails as
// if memory had run out; a negative n (the start value) never fails.
void failAllocationsAfter(int n);

struct StarSystem {
  int16_t index;
  char name[kNameSize];
  int16_t x;  // map row
  int16_t y;  // map column
  int16_t production;
  int16_t garrison;
  int16_t meanTravel;
  int16_t owner;
  int16_t ownerFlag;
  int16_t deployTarget;  // -1 for none
  int16_t deployCount;
  int16_t travelTime[kMaxSystems];
};

struct BlackHole {
  int16_t x;
  int16_t y;
};

struct SystemIntel {
  int16_t system;
  int16_t lastSeenTurn;
  int16_t knownOwner;       // -1 unknown
  int16_t knownColour;      // 11 when unknown
  int16_t knownProduction;  // -1 unknown
  int16_t knownGarrison;    // -1 unknown
  int16_t pendingTurns;
  int16_t targetCost;
  int16_t routeSafe[kMaxSystems];
};

struct Player {
  int16_t index;
  int16_t alive;
  int16_t isHuman;
  char name[kNameSize];
  int16_t colour;
  int16_t homeSystem;
  int16_t baseSystem;
  int16_t score;
  int16_t totalProduction;
  int16_t baseReviewTimer;
  SystemIntel intel[kMaxSystems];
};

struct Fleet {
  int16_t kind;  // 0 reconnaissance ship, 1 deployment, 2 attack fleet
  int16_t player;
  int16_t ships;
  int16_t origin;
  int16_t destination;
  int16_t turnsTotal;
  int16_t turnsLeft;
  int16_t pathY[kRouteCells];  // map column of route cell i
  int16_t pathX[kRouteCells];  // map row of route cell i
  Fleet* next;
  Fleet* prev;
};

// Sizes of the records in the saved-game file.
constexpr int kStarSystemBytes = 93;
constexpr int kSystemIntelBytes = 80;
constexpr int kPlayerBytes = 2587;
constexpr int kFleetBytes = 142;
constexpr int kBlackHoleBytes = 4;

// Fleet kinds.
constexpr int16_t kRecon = 0;
constexpr int16_t kDeployment = 1;
constexpr int16_t kAttack = 2;

// Fixed tables.
extern const char* const starNames[kMaxSystems];
extern char playerNames[kPlayerSlots][kNameSize];  // writable: the setup dialog fills them
extern const int16_t playerColours[kPlayerSlots];
constexpr int16_t kUnknownColour = 11;

// Record tables; a slot is null or holds one record.
extern StarSystem* systems[kMaxSystems];
extern Player* players[kPlayerSlots];
extern BlackHole* blackHoles[kMaxBlackHoles];

// The fleet list, in launch (or load) order.
extern Fleet* fleetHead;
extern Fleet* fleetTail;

// Game globals.
extern int16_t gameTurn;
extern int16_t currentPlayer;
extern int16_t fogOfWar;
extern int16_t systemCount;
extern int16_t playerCount;
extern int16_t humanCount;
extern int16_t blackHoleCount;
extern int16_t shipSpeed;
extern volatile int16_t breakPressed;  // set asynchronously by EMbreak
extern int16_t diskErrorSeen;

// Appends a zero-filled fleet at the tail of the list; out of memory is fatal
// ("FleetAdd").
Fleet* FleetAdd();
// Links a fleet record at the tail of the list, as FleetAdd does; the loader
// links the fleets it reads the same way.
void FleetAppend(Fleet* fleet);
// Unlinks the fleet, clears its links and frees it.
void FleetDelete(Fleet* fleet);
// Releases every system and player record and every fleet. Black holes stay.
void EMend();

// Fatal-error tags of the game routines.
constexpr const char* kTagEMbegin = "EMbegin";
constexpr const char* kTagEFload = "EFload";
constexpr const char* kTagFleetAdd = "FleetAdd";
constexpr const char* kTagESnew = "ESnew";
constexpr const char* kTagEFsystem = "EFsystem";
constexpr const char* kTagMEmakemenu = "MEmakemenu";
constexpr const char* kTagMEpopup = "MEpopup";

// A zero-filled copy of `value` in a new record; out of memory ends the
// program through Werror with the tag of the routine that failed.
template <typename Record>
Record* newRecord(const char* tag, const Record& value = Record{}) {
  void* memory = allocateRecord(sizeof(Record));
  if (memory == nullptr) Werror(tag);
  return new (memory) Record(value);
}

// Back to the state of program start: every table empty (black holes
// included), the fleet list empty, every global 0, playerNames as shipped.
void resetGameState();

}  // namespace qmx
