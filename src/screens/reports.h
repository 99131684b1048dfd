// Inspection reports: what the current player knows, in the report pane
// (scrolled by the menu bar) or, for one system, in a box beside the map
// marker. Figures about other players' systems come from the player's intel.
#pragma once

#include <cstdint>

#include "screens/menus.h"

namespace qmx {

constexpr int kInspectItems = 7;
extern const MenuItem inspectMenu[kInspectItems];
// The item the Inspect popup opens on: the last report chosen, -1 after Esc.
extern int16_t inspectChoice;

// The Inspect command of the menu bar; 0, the turn goes on.
int16_t ECinspect();

// Clears the report pane, gives it a title and shows its first row on top.
void ESreport(const char* title);

// The reports; each returns 0 so that it can stand in a menu.
int16_t ERsysdata();
int16_t ERproduction();
int16_t ERgarrison();
int16_t ERfleets();
int16_t ERdeployment();
int16_t ERdistance();
int16_t ERscores();

// inspectChoice 0.
void resetReportsState();

}  // namespace qmx
