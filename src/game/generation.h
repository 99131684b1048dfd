// A new game from the settings of the setup dialog: star systems, black
// holes, players with their home systems and first intel, and the travel
// times between all systems.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace qmx {

// Builds the whole new game from systemCount, blackHoleCount, playerCount,
// humanCount, fogOfWar, shipSpeed and playerNames, drawing from the game's
// random generator in a fixed order. Out of memory is fatal ("EMbegin").
void EMbegin();

// Travel time in turns between two systems: their straight-line distance
// (whole part of it) divided by shipSpeed, rounded up. 0 from a system to
// itself.
int16_t TravelTime(int from, int to);
// The same for two system records and a ship speed of 1 to 4, for a game
// that is not the running one.
int16_t TravelTime(const StarSystem& from, const StarSystem& to, int speed);

// What the generation stores in system `index` of `count` systems: the
// travel time to every system (0 past the last one) and their mean, whole
// part.
struct TravelTable {
  int16_t turns[kMaxSystems];
  int16_t mean;
};
TravelTable travelTable(const StarSystem* const* systems, int count, int index, int speed);

// The choosing steps of EMbegin; `names` gets systemCount names, `cells`
// systemCount + blackHoleCount cells (row, column), `homes` the home system of
// players 1..playerCount (entry 0 unused).
struct MapCell {
  int16_t row;
  int16_t column;
};
void EMnames(char (*names)[kNameSize]);
void EMplaces(MapCell* cells);
void EMhomes(int16_t* homes);

}  // namespace qmx
