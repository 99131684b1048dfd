#include "game/endgame.h"

#include <cstdio>

#include "game/state.h"
#include "screens/boxes.h"
#include "window/video.h"

namespace qmx {

char endgameText[80] = {};

namespace {

// When the last players go out together nobody could take another turn, so
// the game ends with this instead of a congratulation.
constexpr const char* kNobodyWon = "Nobody is left: the game is over!  ";

// The tune plays while the previous screen still shows; the text follows in
// a message box that waits for a key.
void announce() {
  EMfanfare();
  ESmessage(endgameText, 0, 1);
}

}  // namespace

int16_t EMcheckend() {
  int survivors = 0;
  int lastSurvivor = 0;
  for (int i = 1; i <= playerCount; ++i) {
    Player& p = *players[i];
    if (p.alive == 0) continue;
    if (p.score != 0) {
      ++survivors;
      lastSurvivor = i;
      continue;
    }
    snprintf(endgameText, sizeof endgameText, "Sorry, %.8s, you are out of the game! ", p.name);
    announce();
    p.alive = 0;
  }

  if (survivors == 1) {
    const Player& winner = *players[lastSurvivor];
    snprintf(endgameText, sizeof endgameText, "Congratulations, %.8s, you win!  ", winner.name);
    announce();
    return winner.isHuman == 0 ? 2 : 0;
  }
  if (survivors == 0) {
    snprintf(endgameText, sizeof endgameText, "%s", kNobodyWon);
    announce();
    return 2;
  }
  return 0;
}

void EMfanfare() {
  for (int hz = 5000; hz >= 200; hz -= 4) Wbeep(hz, 1);
  for (int i = 0; i < 100; ++i) {
    Wbeep(50, 1);
    Wbeep(1000, 1);
  }
  // Wbeep silences the speaker after each tone, so it is off now.
}

void resetEndgameState() { endgameText[0] = '\0'; }

}  // namespace qmx
