// Player-turn bookkeeping: production, growth, scores, standing deployments
// and the refresh of a player's intel with its target ratings. No state of
// their own; none of them can fail.
#pragma once

#include <cstdint>

namespace qmx {

// Constants of the target rating.
constexpr int kRatingNoNearest = 99;        // distance when the player owns no system
constexpr int kRatingUnknownGarrison = 25;  // garrison assumed when none is known
constexpr int kRatingOffset = 25;           // subtracted from every rating

// Points a system adds to its owner's score on top of its garrison.
constexpr int kSystemScore = 50;

// totalProduction of currentPlayer: the production of all his systems.
void EMproduction();
// Every system of currentPlayer grows by its production.
void EMbuild();
// The score of every player 1 .. playerCount, in or out of the game.
void EMscores();
// Sends the standing deployments of currentPlayer's systems, in index order.
void EMdeploy();
// Refreshes player p's intel (p may be Neutral) and rates every system as a
// target.
void EMintel(int16_t p);

}  // namespace qmx
