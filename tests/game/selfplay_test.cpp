// Whole games of computer players, the game's rules checked after every
// game turn, and the same settings giving the same saved game.
#include "../tools/selfplay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/invariants.h"
#include "game/savefile_format.h"

namespace qmx {
namespace {

using selfplay::Settings;

// Plays to the end or to `limit` game turns; false when it did not end.
bool playChecked(const Settings& settings, int limit) {
  pc::HeadlessBackend* machine = pc::installHeadless();
  selfplay::startGame(*machine, settings);
  for (int turn = 1; turn <= limit; ++turn) {
    const int16_t result = selfplay::playGameTurn(*machine);
    std::string why;
    if (!checkGameInvariants(&why)) {
      ADD_FAILURE() << "game turn " << turn << ": " << why;
      return false;
    }
    if (result == 2) return true;
  }
  return false;
}

TEST(SelfPlay, GamesOfEverySizeKeepTheRules) {
  struct Case {
    Settings settings;
    bool ends;
  };
  const Case cases[] = {
      {{11, 1, 2, 0, 1, 2}, false},  // nobody can ever attack
      {{12, 0, 5, 0, 3, 5}, false},  // as many systems as players
      {{13, 0, 8, 4, 2, 2}, true},  {{14, 1, 8, 4, 2, 3}, true},  {{15, 1, 16, 2, 4, 4}, true},
      {{16, 0, 24, 8, 1, 5}, true}, {{17, 0, 32, 8, 2, 6}, true}, {{18, 1, 32, 8, 3, 6}, true},
  };
  for (const Case& c : cases) {
    const Settings& s = c.settings;
    SCOPED_TRACE("seed " + std::to_string(s.seed));
    EXPECT_EQ(playChecked(s, 3000), c.ends);
    if (c.ends) {
      EXPECT_NE(selfplay::soleSurvivor(), 0);
    }
  }
  resetGameState();
}

TEST(SelfPlay, SameSettingsGiveTheSameSavedGame) {
  const Settings settings{4321, 1, 20, 6, 2, 4};
  std::vector<uint8_t> files[2];
  for (std::vector<uint8_t>& file : files) {
    pc::HeadlessBackend* machine = pc::installHeadless();
    selfplay::startGame(*machine, settings);
    for (int turn = 0; turn < 60; ++turn) {
      if (selfplay::playGameTurn(*machine) == 2) break;
    }
    file = encodeGame();
  }
  EXPECT_EQ(files[0], files[1]);
  resetGameState();
}

}  // namespace
}  // namespace qmx
