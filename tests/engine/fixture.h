// A small hand-made game for tests of the turn engine and the computer
// player: a clean program state, then players, systems and black holes
// placed by hand, and helpers to make the random generator give chosen
// draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/combat.h"
#include "engine/fleets.h"
#include "game/generation.h"
#include "game/random.h"
#include "game/state.h"
#include "pc/headless.h"
#include "screens/boxes.h"
#include "screens/panes.h"
#include "window/library.h"

namespace qmx::testing {

// The first seed from which the next draws, each taken modulo `modulus`,
// are `wanted` in this order.
inline uint32_t seedGiving(std::initializer_list<int> wanted, int modulus) {
  for (uint32_t seed = 0;; ++seed) {
    randomSeed(seed);
    bool match = true;
    for (int draw : wanted) {
      if (randomDraw() % modulus != draw) {
        match = false;
        break;
      }
    }
    if (match) return seed;
  }
}

// The generator's state after `draws` draws from `seed`, to tell how many
// draws a routine made.
inline uint32_t stateAfter(uint32_t seed, int draws) {
  randomSeed(seed);
  for (int i = 0; i < draws; ++i) randomDraw();
  return randomState();
}

// A fresh headless machine with the game's screen up (title box passed, the
// three panes open) and `answers` Enter keys waiting, for boxes that wait
// for a key: shown events, announcements, messages.
inline pc::HeadlessBackend* startGameScreen(int answers = 64) {
  resetWindowState();
  resetBoxesState();
  resetPanesState();
  pc::HeadlessBackend* machine = pc::installHeadless();
  machine->pushKeys("{Enter}");
  ESbegin();
  std::string keys;
  for (int i = 0; i < answers; ++i) keys += "{Enter}";
  machine->pushKeys(keys);
  return machine;
}

class SmallGame : public ::testing::Test {
 protected:
  // The screen is up, as in a game, so that events shown to a human player
  // or with fog of war off can draw their boxes; their key waits are
  // answered from a stock of Enter keys.
  void SetUp() override {
    clearGame();
    machine = startGameScreen();
  }

  // A clean game state, with no players or systems yet.
  void clearGame() {
    resetGameState();
    resetCombatState();
    shipSpeed = 1;
  }

  pc::HeadlessBackend* machine = nullptr;

  void TearDown() override { resetGameState(); }

  // Neutral and the players 1 .. humans + computers, the humans first, as a
  // new game makes them (names, colours, alive, home -1 until set).
  void addPlayers(int humans, int computers) {
    humanCount = static_cast<int16_t>(humans);
    playerCount = static_cast<int16_t>(humans + computers);
    for (int i = 0; i <= playerCount; ++i) {
      Player* player = new Player{};
      player->index = static_cast<int16_t>(i);
      player->alive = 1;
      player->isHuman = (i >= 1 && i <= humans) ? 1 : 0;
      std::snprintf(player->name, sizeof player->name, "%.8s", playerNames[i]);
      player->colour = playerColours[i];
      player->homeSystem = -1;
      player->baseSystem = -1;
      players[i] = player;
    }
  }

  // The next system, at row x and column y, with no standing deployment.
  // Call finishGalaxy once all systems are placed.
  StarSystem* addSystem(int16_t x, int16_t y, int16_t owner, int16_t garrison, int16_t production = 1) {
    StarSystem* system = new StarSystem{};
    system->index = systemCount;
    std::snprintf(system->name, sizeof system->name, "%.8s", starNames[systemCount]);
    system->x = x;
    system->y = y;
    system->owner = owner;
    system->garrison = garrison;
    system->production = production;
    system->deployTarget = -1;
    systems[systemCount++] = system;
    return system;
  }

  void addBlackHole(int16_t x, int16_t y) { blackHoles[blackHoleCount++] = new BlackHole{x, y}; }

  // Travel times and every player's intel as a new game leaves them, for the
  // current fogOfWar.
  void finishGalaxy() {
    for (int i = 0; i < systemCount; ++i) {
      long sum = 0;
      for (int j = 0; j < systemCount; ++j) {
        systems[i]->travelTime[j] = TravelTime(i, j);
        sum += systems[i]->travelTime[j];
      }
      systems[i]->meanTravel = static_cast<int16_t>(sum / systemCount);
    }
    for (int p = 0; p <= playerCount; ++p) {
      for (int j = 0; j < systemCount; ++j) {
        const StarSystem* system = systems[j];
        SystemIntel& known = players[p]->intel[j];
        known = SystemIntel{};
        known.system = static_cast<int16_t>(j);
        known.targetCost = -1;
        known.knownOwner = fogOfWar ? -1 : system->owner;
        known.knownColour = fogOfWar ? kUnknownColour : players[system->owner]->colour;
        known.knownProduction = fogOfWar ? -1 : system->production;
        known.knownGarrison = fogOfWar ? -1 : system->garrison;
        for (int k = 0; k < systemCount; ++k) known.routeSafe[k] = 1;
      }
    }
  }

  // Launches as `player` would during his turn.
  Fleet* launch(int16_t player, int16_t kind, int16_t ships, int16_t from, int16_t to) {
    currentPlayer = player;
    if (FleetLaunch(kind, ships, from, to) == 0) return nullptr;
    return fleetTail;
  }

  static std::vector<const Fleet*> fleetList() {
    std::vector<const Fleet*> list;
    for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) {
      list.push_back(fleet);
    }
    return list;
  }
};

}  // namespace qmx::testing
