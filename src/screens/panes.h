// The fixed screen: the Star Map pane, the Turn Record pane, the report pane
// and the title box shown at start; the star map as one player sees it and
// the status of the player whose turn it is.
#pragma once

#include <cstdint>

#include "game/state.h"

namespace qmx {

// Colour of the panes' frames and blanks.
constexpr int kPaneAttr = 9;
// Rows of the report pane's content (16 of them are in view).
constexpr int kReportRows = 100;

// Virtual screens of the three panes, -1 before ESbegin.
extern int16_t mapPane;
extern int16_t turnRecordPane;
extern int16_t reportPane;
// The last content row of the report pane the view may scroll down to.
extern int16_t reportRows;

// Starts the window library, shows the title box until a key, opens the
// three panes.
void ESbegin();
// Closes the panes (those that exist) and shuts the window library down.
void ESend();
// Redraws the Star Map pane as player p sees it. No refresh.
void ESmap(int p);
// Redraws the Turn Record pane for currentPlayer. No refresh.
void ESstatus();

// How a fleet shows on the map: its symbol (7 reconnaissance, 29
// deployment, 233 attack) in its owner's colour, blinking for an attack.
int fleetSymbol(const Fleet& fleet);
int fleetAttr(const Fleet& fleet);
// The map cell the fleet stands on this turn; false when its record names
// no cell of its route.
bool fleetCell(const Fleet& fleet, int* row, int* column);

// The panes -1, reportRows 0.
void resetPanesState();

}  // namespace qmx
