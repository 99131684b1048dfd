// The System popup of the menu bar: the commands that concern the program
// rather than the game (load a saved game, save the game, run the command
// interpreter, quit).
#pragma once

#include <cstdint>

#include "game/savefile.h"
#include "screens/menus.h"

namespace qmx {

constexpr int kSystemItems = 4;
// Load Game, Save Game, OS Shell, Quit Game (no handler: ECsysmenu asks the
// quit question itself).
extern const MenuItem systemMenu[kSystemItems];
constexpr int kQuitItem = 3;

// The name Load Game and Save Game offer; every name the player accepts in
// either dialog becomes the next default.
extern char saveName[kFileNameSize];
// The item the System popup opens on: the last one chosen, -1 after Esc.
extern int16_t systemChoice;

// The System command of the menu bar: 2 after a confirmed Quit Game, else 0.
int16_t ECsysmenu();
// The popup's commands; their results are not used.
int16_t ECload();
int16_t ECsave();
// The OS shell: the command interpreter named by COMSPEC runs on a blank
// screen; the game screen comes back at the next refresh. An interpreter
// that cannot be started is fatal ("EFsystem").
int16_t EFsystem();

// saveName "QUELMORD.QMX", systemChoice 0.
void resetSystemState();

}  // namespace qmx
