#include "game/shutdown.h"

#include "game/state.h"

namespace qmx {

int16_t shutdownBusy = 0;
pc::BreakHandler savedCtrlCVector = nullptr;
pc::BreakHandler savedCtrlBreakVector = nullptr;

void EMshutdown() {
  if (shutdownBusy) return;
  shutdownBusy = 1;
  EMend();
  pc::setCtrlCVector(savedCtrlCVector);
  pc::setCtrlBreakVector(savedCtrlBreakVector);
  shutdownBusy = 0;
}

}  // namespace qmx
