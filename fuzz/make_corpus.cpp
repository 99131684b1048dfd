// Writes the fuzzer's seed corpus into the folder given as its argument:
// real saved games from 2 to 32 systems and 2 to 6 players, fog on and off,
// fresh and after many game turns of self-play, with and without fleets in
// flight, with human players at the keyboard as a saved game always has
// them when there are any.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "../tools/selfplay.h"
#include "game/invariants.h"
#include "game/program.h"
#include "game/savefile_format.h"
#include "screens/boxes.h"
#include "screens/panes.h"
#include "window/library.h"

namespace {

using qmx::selfplay::Settings;

// Seeds stay small: the latest fleets are called home until the file fits.
constexpr std::size_t kMaxBytes = 24000;

struct Seed {
  Settings settings;  // seed, fog, systems, holes, speed, computers
  int turns;          // game turns of self-play before the save
  int humans;         // slots 1..humans handed to humans afterwards
  bool dropFleets;    // recall every fleet in flight
};

const Seed kSeeds[] = {
    {{101, 0, 2, 0, 2, 2}, 0, 1, false},   {{102, 1, 2, 1, 1, 2}, 6, 2, false},
    {{103, 0, 3, 2, 2, 3}, 4, 0, false},   {{104, 1, 4, 2, 3, 2}, 10, 1, false},
    {{105, 0, 5, 3, 2, 5}, 0, 5, false},   {{106, 1, 6, 2, 2, 3}, 8, 2, false},
    {{107, 0, 8, 4, 2, 4}, 20, 0, false},  {{108, 1, 8, 4, 2, 2}, 40, 1, true},
    {{109, 1, 10, 5, 2, 6}, 0, 6, false},  {{110, 0, 12, 6, 3, 3}, 30, 2, false},
    {{111, 1, 16, 8, 2, 4}, 15, 2, false}, {{112, 0, 16, 2, 1, 6}, 60, 0, false},
    {{113, 1, 20, 8, 2, 5}, 25, 3, false}, {{114, 0, 24, 4, 4, 2}, 100, 1, false},
    {{115, 1, 24, 8, 2, 6}, 35, 3, false}, {{116, 0, 28, 6, 2, 4}, 50, 0, false},
    {{117, 0, 32, 8, 2, 6}, 0, 6, false},  {{118, 1, 32, 8, 2, 6}, 20, 2, false},
    {{119, 0, 32, 8, 2, 6}, 80, 0, false}, {{120, 1, 32, 4, 3, 3}, 45, 1, true},
    {{121, 0, 32, 0, 1, 2}, 10, 2, false}, {{122, 1, 32, 8, 4, 5}, 200, 1, false},
    {{123, 1, 7, 8, 2, 2}, 300, 0, false}, {{124, 0, 18, 1, 2, 4}, 12, 4, false},
};

// The human slots take the keyboard; the save is made in the turn of the
// first of them still in the game (else of the first player still in it).
void handOver(int humans) {
  qmx::humanCount = static_cast<int16_t>(humans);
  for (int slot = 1; slot <= qmx::playerCount; ++slot) {
    qmx::players[slot]->isHuman = slot <= humans ? 1 : 0;
  }
  qmx::currentPlayer = 1;
  for (int slot = qmx::playerCount; slot >= 1; --slot) {
    const bool candidate = humans == 0 || slot <= humans;
    if (candidate && qmx::players[slot]->alive != 0) qmx::currentPlayer = static_cast<int16_t>(slot);
  }
}

// The latest fleets called home while there are more than `keep`: their
// ships go back to where they came from, if the owner still holds it.
void recallFleets(int keep) {
  while (qmx::selfplay::fleetsInFlight() > keep) {
    qmx::Fleet* fleet = qmx::fleetTail;
    qmx::StarSystem* origin = qmx::systems[fleet->origin];
    if (origin->owner == fleet->player) {
      origin->garrison = qmx::clamp16(origin->garrison + fleet->ships);
    }
    qmx::FleetDelete(fleet);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_corpus FOLDER\n");
    return 2;
  }
  qmx::pc::HeadlessBackend* machine = qmx::pc::installHeadless();
  for (const Seed& seed : kSeeds) {
    qmx::selfplay::startGame(*machine, seed.settings);
    for (int turn = 0; turn < seed.turns; ++turn) {
      if (qmx::selfplay::playGameTurn(*machine) == 2) break;
    }
    handOver(seed.humans);
    const std::size_t fleetBytes = std::size_t{qmx::kFleetBytes} * qmx::selfplay::fleetsInFlight();
    const std::size_t records = qmx::encodeGame().size() - fleetBytes;
    recallFleets(seed.dropFleets ? 0 : static_cast<int>((kMaxBytes - records) / qmx::kFleetBytes));

    std::string why;
    if (!qmx::checkGameInvariants(&why)) {
      std::fprintf(stderr, "make_corpus: seed %u: %s\n", seed.settings.seed, why.c_str());
      return 1;
    }
    const std::vector<uint8_t> bytes = qmx::encodeGame();
    char name[96];
    std::snprintf(name, sizeof name, "%s/s%02d-p%d-fog%d-t%03d-h%d-f%02d.qmx", argv[1], qmx::systemCount,
                  qmx::playerCount, qmx::fogOfWar, qmx::gameTurn, seed.humans, qmx::selfplay::fleetsInFlight());
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
      std::fprintf(stderr, "make_corpus: cannot write %s\n", name);
      return 1;
    }
  }
  qmx::resetProgramState();
  return 0;
}
