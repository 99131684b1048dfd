// The setup dialog: the settings of a new game asked one at a time on the
// bottom line before the galaxy is made.
#pragma once

namespace qmx {

// Asks fog of war, the numbers of star systems and black holes, the speed of
// starships, the numbers of human and computer players and the humans'
// names; sets fogOfWar, systemCount, blackHoleCount, shipSpeed, humanCount,
// playerCount and playerNames. Esc answers a question with its default.
void EMsetup();

}  // namespace qmx
