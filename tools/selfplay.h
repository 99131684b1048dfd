// Whole games of computer players only, on the headless machine: the setup
// as the dialog would leave it, the galaxy, then game turns one by one. Used
// by qmx-sim, the self-play benchmark and the self-play tests.
#pragma once

#include <cstdint>
#include <string>

#include "engine/combat.h"
#include "game/endgame.h"
#include "game/generation.h"
#include "game/program.h"
#include "game/random.h"
#include "game/state.h"
#include "game/turn.h"
#include "pc/headless.h"
#include "screens/boxes.h"
#include "screens/panes.h"
#include "window/library.h"

namespace qmx::selfplay {

struct Settings {
  uint32_t seed = 0;  // the random state, as the program takes it from the clock
  int fog = 0;
  int systems = 8;
  int holes = 4;
  int speed = 2;
  int computers = 2;
};

// A fresh program state and a new game of `settings.computers` computer
// players, started as the program starts one: the seed, the screen (its
// title box answered with a key), the settings with the setup dialog's
// correction (at least one system per player), the galaxy.
inline void startGame(pc::HeadlessBackend& machine, const Settings& settings) {
  resetProgramState();

  randomSeed(settings.seed);
  machine.pushKeys("{Enter}");
  ESbegin();
  fogOfWar = static_cast<int16_t>(settings.fog);
  systemCount = static_cast<int16_t>(settings.systems);
  blackHoleCount = static_cast<int16_t>(settings.holes);
  shipSpeed = static_cast<int16_t>(settings.speed);
  humanCount = 0;
  playerCount = static_cast<int16_t>(settings.computers);
  if (systemCount < playerCount) systemCount = playerCount;
  EMbegin();
}

inline int fleetsInFlight() {
  int count = 0;
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) ++count;
  return count;
}

// Nobody sits at the keyboard, so every wait for a key that a shown event
// makes (a combat, a black-hole loss or a revolt with fog of war off, the
// announcements at the end of a game turn) is answered here: before each game
// turn the script is topped up to more keys than the turn can wait for. Each
// fleet in flight gives at most one event, a system revolts at most once per
// player turn, and the end-of-game check announces at most one message per
// player and one more.
inline void answerKeyWaits(pc::HeadlessBackend& machine) {
  const size_t waits = size_t(fleetsInFlight()) + size_t(systemCount) * size_t(playerCount) + size_t(playerCount) + 1;
  std::string keys;
  for (size_t left = machine.scriptLeft(); left < waits; ++left) keys += "{Enter}";
  if (!keys.empty()) machine.pushKeys(keys);
}

// One game turn with its key waits answered; EMturn's result.
inline int16_t playGameTurn(pc::HeadlessBackend& machine) {
  answerKeyWaits(machine);
  return EMturn();
}

// The slot of the only player left in the game, else 0.
inline int16_t soleSurvivor() {
  int16_t survivor = 0;
  for (int16_t i = 1; i <= playerCount; ++i) {
    if (players[i]->alive == 0) continue;
    if (survivor != 0) return 0;
    survivor = i;
  }
  return survivor;
}

}  // namespace qmx::selfplay
