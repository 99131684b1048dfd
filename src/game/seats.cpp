/*
 * Works out from playerCount, currentPlayer and the player records which slots are human, and
 * tells the pc layer. After a load the seats are told first, then the keyboard is handed over.
 */
#include "game/seats.h"

#include <cstring>
#include <vector>

#include "game/state.h"
#include "pc/pc.h"

namespace qmx {

namespace {

constexpr size_t kNameLength = kNameSize - 1;

bool humanPlayer(int slot) { return slot >= 1 && slot <= playerCount && players[slot]->isHuman == 1; }

}  // namespace

void tellSeats() {
  std::vector<pc::Seat> humans;
  for (int slot = 1; slot <= playerCount; ++slot) {
    if (!humanPlayer(slot)) continue;
    const char* name = players[slot]->name;
    humans.push_back({slot, std::string(name, strnlen(name, kNameLength))});
  }
  pc::seatsAre(humans);
}

int16_t nextHumanToPlay() {
  // A game loaded between player turns names a slot before the first or
  // after the last.
  const int from = currentPlayer < 0 ? 0 : currentPlayer > playerCount ? playerCount : currentPlayer;
  for (int step = 1; step <= playerCount; ++step) {
    // Slots count from 1, hence the shift around the modulo: with 3 players and from 3, step 1
    // gives slot 1 and step 3 comes back to slot 3.
    const int slot = (from + step - 1) % playerCount + 1;
    if (humanPlayer(slot) && players[slot]->alive != 0) return static_cast<int16_t>(slot);
  }
  return 0;
}

void seatsOfLoadedGame() {
  tellSeats();
  if (humanPlayer(currentPlayer)) pc::keyboardTo(currentPlayer, true);
}

}  // namespace qmx
