#include "game/program.h"

#include <cstdio>
#include <cstring>

#include "engine/combat.h"
#include "game/endgame.h"
#include "game/generation.h"
#include "game/handlers.h"
#include "game/hangup.h"
#include "game/random.h"
#include "game/savefile.h"
#include "game/seats.h"
#include "game/setup.h"
#include "game/shutdown.h"
#include "game/state.h"
#include "game/turn.h"
#include "pc/pc.h"
#include "screens/boxes.h"
#include "screens/menus.h"
#include "screens/orders.h"
#include "screens/panes.h"
#include "screens/reports.h"
#include "screens/system.h"
#include "window/library.h"

namespace qmx {

namespace {

// Loads the game named on the command line; false when there is none or it
// could not be loaded (its message has been shown).
bool loadFromCommandLine(int argc, const char* const* argv) {
  if (argc < 2) return false;
  char name[kFileNameSize];
  if (std::strlen(argv[1]) >= sizeof name) {
    // The name buffer holds 79 characters: a longer name is refused rather
    // than cut into the name of some other file.
    ESmessage("The name of the saved game is too long (at most 79 characters)", 100, 1);
    return false;
  }
  std::snprintf(name, sizeof name, "%s", argv[1]);
  EFname(name);
  return EFload(name) != 0;
}

}  // namespace

void gameMain(int argc, const char* const* argv) {
  savedCtrlCVector = pc::getCtrlCVector();
  savedCtrlBreakVector = pc::getCtrlBreakVector();
  pc::setCtrlCVector(EMbreak);
  pc::setCtrlBreakVector(EMbreak);
  pc::setCriticalErrorHandler(EMdiskerror);
  pc::setTurnCounter([] { return int{gameTurn}; });
  WsetShutdown(EMshutdown);
  startHangupSave();
  randomSeed(static_cast<uint32_t>(pc::clockSeconds()) & 0xFFFFu);

  ESbegin();
  if (!loadFromCommandLine(argc, argv)) {
    EMsetup();
    EMbegin();
  }
  gameIsWhole();
  tellSeats();
  MEmakemenu(" Menu ", mainMenu, kMainMenuItems);
  while (EMturn() != 2) {
  }
  ESquit();
}

void resetProgramState() {
  resetGameState();
  resetCombatState();
  resetTurnState();
  resetEndgameState();
  resetHangupState();
  resetSaveFileState();
  resetShutdownState();
  resetBoxesState();
  resetPanesState();
  resetMenuState();
  resetReportsState();
  resetSystemState();
  resetWindowState();
}

}  // namespace qmx
