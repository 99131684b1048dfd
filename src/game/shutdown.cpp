#include "game/shutdown.h"

#include "game/hangup.h"
#include "game/state.h"
#include "screens/menus.h"
#include "screens/panes.h"

namespace qmx {

int16_t shutdownBusy = 0;
pc::BreakHandler savedCtrlCVector = nullptr;
pc::BreakHandler savedCtrlBreakVector = nullptr;

void EMshutdown() {
  // A fatal error raised while the screen is being closed comes back here;
  // the outer call finishes the work.
  if (shutdownBusy) return;
  shutdownBusy = 1;
  stopHangupSave();
  if (menuBar >= 0) MEclose();
  EMend();
  ESend();
  pc::setCtrlCVector(savedCtrlCVector);
  pc::setCtrlBreakVector(savedCtrlBreakVector);
  shutdownBusy = 0;
}

void resetShutdownState() {
  shutdownBusy = 0;
  savedCtrlCVector = nullptr;
  savedCtrlBreakVector = nullptr;
}

}  // namespace qmx
