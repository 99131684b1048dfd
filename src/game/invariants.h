// The rules every game must keep between two player turns: counts within the
// limits, every index and owner in range, the map cells of the systems apart
// and the travel times those cells give, fleets with a sound route, nothing
// left to a player who is out. The same rules judge the running game and a
// game read from a file before it is taken over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/state.h"

namespace qmx {

// The eight saved globals, in the order of the saved-game header.
struct GameHeader {
  int16_t shipSpeed;
  int16_t playerCount;
  int16_t humanCount;
  int16_t systemCount;
  int16_t blackHoleCount;
  int16_t gameTurn;
  int16_t currentPlayer;
  int16_t fogOfWar;
};

// A whole game seen through its tables: the running one, or one held apart.
struct GameView {
  GameHeader header;
  const Player* players[kPlayerSlots];
  const StarSystem* systems[kMaxSystems];
  std::vector<const Fleet*> fleets;  // in list order
};

// The header alone: the counts that size the records, and the settings.
bool checkGameHeader(const GameHeader& header, std::string* why);

// Header, records and fleets. On failure `why` (if not null) says what is
// wrong.
bool checkGame(const GameView& game, std::string* why);

// The running game, its fleet list included: linked the same both ways,
// from fleetHead to fleetTail.
bool checkGameInvariants(std::string* why);

}  // namespace qmx
