// The order commands of the menu bar, with which a human player plays a
// turn, and mainMenu, the table behind the bar. Every command is a short
// dialogue on the bottom line with one or two picks on the star map and at
// most one number; orders take effect at once (fleets leave through
// FleetLaunch, deployments and the base are stored in the game state).
#pragma once

#include <cstdint>

#include "screens/menus.h"

namespace qmx {

constexpr int kMainMenuItems = 7;
// Turn, Inspect, Recon, Deploy, Attack, Base, System. Writable: MEmakemenu
// stores each item's column in the bar.
extern MenuItem mainMenu[kMainMenuItems];

// 1: the player's turn ends.
int16_t ECturn();
// The others return 0: the player's turn goes on.
int16_t ECrecon();
int16_t ECdeploy();
int16_t ECattack();
int16_t ECbase();

}  // namespace qmx
