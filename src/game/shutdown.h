// Program start and shutdown: the one routine that undoes the start before
// the program ends, whatever the reason.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace qmx {

extern int16_t shutdownBusy;
extern pc::BreakHandler savedCtrlCVector;
extern pc::BreakHandler savedCtrlBreakVector;

// Closes the menu bar, releases the game, closes the panes and the window
// library and restores the Ctrl-C and Ctrl-Break vectors. A nested call
// returns at once.
void EMshutdown();

void resetShutdownState();

}  // namespace qmx
