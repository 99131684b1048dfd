// The end of the game: players who hold nothing go out, a sole survivor is
// congratulated, and every announcement comes after a short tune.
#pragma once

#include <cstdint>

namespace qmx {

// The text of the latest announcement, as the message box shows it.
extern char endgameText[80];

// Run once at the end of each game turn. Takes out every living player whose
// score is 0, in slot order, and congratulates a sole survivor. 2 ends the
// game: a computer player won, or nobody is left; otherwise 0, so a human
// winner plays on.
int16_t EMcheckend();

// The tune before each announcement: a falling sweep and a rattle.
void EMfanfare();

void resetEndgameState();

}  // namespace qmx
