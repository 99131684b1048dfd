// qmx-bench-games: the saved games and the key steps of the terminal
// benchmarks (bench/measure.py), and what each step changes on the
// screen when the same keys are played on the headless machine.
//
//   qmx-bench-games write DIR   writes DIR/REFRESH.QMX and DIR/FANFARE.QMX
//   qmx-bench-games cells DIR   one line per step of the REFRESH.QMX session:
//                               name <TAB> key <TAB> cells changed <TAB> minimum bytes
//   qmx-bench-games peak FOG    plays a whole game of 6 computer players on 32
//                               systems with 8 black holes, and prints the peak
//                               resident memory of the process in KiB
//
// REFRESH.QMX is a 6-player game on 32 systems with fog of war, player 1 at
// the keyboard. FANFARE.QMX is a 2-player game whose computer player holds
// nothing: the first Turn ends with the fanfare of a player going out.
// The minimum for a step is the UTF-8 bytes of the characters of the cells it
// changed, what any terminal must be sent however it is addressed.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/invariants.h"
#include "game/program.h"
#include "game/savefile_format.h"
#include "pc/cp437.h"
#include "pc/headless.h"
#include "selfplay.h"

namespace {

// The session of the refresh benchmark, one key per step. The first step
// has no key: it is the start of the program up to the title box.
struct Step {
  const char* name;
  const char* key;  // a key of the headless script
};
constexpr Step kSteps[] = {
    {"first screen (title box)", ""},
    {"title key: game screen", "{Enter}"},
    {"go-ahead key: star map redraw", "{Enter}"},
    {"menu highlight move", "{Right}"},
    {"Inspect popup", "I"},
    {"report (Garrison Strengths)", "G"},
    {"Attack: picker opens", "A"},
    {"picker move", "{Right}"},
    {"picker closed (Esc)", "{Esc}"},
};

void writeGame(const std::filesystem::path& file) {
  const std::vector<uint8_t> bytes = qmx::encodeGame();
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A few turns of computer play, then player 1 is handed to the keyboard.
void playAndHandOver(const qmx::selfplay::Settings& settings, int turns) {
  qmx::pc::HeadlessBackend* machine = qmx::pc::installHeadless();
  qmx::selfplay::startGame(*machine, settings);
  for (int turn = 0; turn < turns; ++turn) qmx::selfplay::playGameTurn(*machine);
  qmx::players[1]->isHuman = 1;
  qmx::humanCount = 1;
}

int writeGames(const std::filesystem::path& dir) {
  qmx::selfplay::Settings big;
  big.seed = 1990;
  big.fog = 1;
  big.systems = 32;
  big.holes = 8;
  big.computers = 6;
  playAndHandOver(big, 12);
  writeGame(dir / "REFRESH.QMX");
  qmx::resetProgramState();

  qmx::selfplay::Settings small;
  small.seed = 7;
  small.systems = 8;
  small.holes = 0;
  small.computers = 2;
  playAndHandOver(small, 2);
  // Player 2 loses everything but is not out yet: the end of the next game
  // turn finds him holding nothing.
  for (int i = 0; i < qmx::systemCount; ++i) {
    if (qmx::systems[i]->owner == 2) qmx::systems[i]->owner = 0;
  }
  for (qmx::Fleet* fleet = qmx::fleetHead; fleet != nullptr;) {
    qmx::Fleet* next = fleet->next;
    if (fleet->player == 2) qmx::FleetDelete(fleet);
    fleet = next;
  }
  std::string why;
  if (!qmx::checkGameInvariants(&why)) {
    std::fprintf(stderr, "qmx-bench-games: fanfare game: %s\n", why.c_str());
    return 1;
  }
  writeGame(dir / "FANFARE.QMX");
  qmx::resetProgramState();
  return 0;
}

using Page = std::vector<uint8_t>;

Page page() {
  const uint8_t* video = qmx::pc::videoMemory();
  return Page(video, video + 2 * qmx::pc::kVideoCells);
}

// Cells changed between two pages, and the UTF-8 bytes of their characters.
void compare(const Page& before, const Page& after, long* cells, long* bytes) {
  *cells = 0;
  *bytes = 0;
  for (int cell = 0; cell < qmx::pc::kVideoCells; ++cell) {
    if (before[2 * cell] == after[2 * cell] && before[2 * cell + 1] == after[2 * cell + 1]) continue;
    std::string utf8;
    qmx::pc::appendUtf8(utf8, qmx::pc::cp437ToUnicode(after[2 * cell]));
    ++*cells;
    *bytes += static_cast<long>(utf8.size());
  }
}

uint16_t keyOf(const char* name) {
  qmx::pc::HeadlessBackend scratch;
  scratch.pushKeys(name);
  return scratch.readKey();
}

int printCells(const std::filesystem::path& dir) {
  std::filesystem::current_path(dir);
  qmx::resetProgramState();
  qmx::pc::HeadlessBackend* machine = qmx::pc::installHeadless();
  // A cleared terminal: blanks in light grey on black.
  Page shown(2 * qmx::pc::kVideoCells);
  for (int cell = 0; cell < qmx::pc::kVideoCells; ++cell) {
    shown[2 * cell] = ' ';
    shown[2 * cell + 1] = 7;
  }
  size_t step = 0;
  const std::vector<uint16_t> quit = {keyOf("{Alt-X}"), keyOf("y"), keyOf("{Enter}")};
  size_t quitKey = 0;
  machine->setKeySource([&]() -> uint16_t {
    if (step < std::size(kSteps)) {
      const Page now = page();
      long cells = 0, bytes = 0;
      compare(shown, now, &cells, &bytes);
      std::printf("%s\t%s\t%ld\t%ld\n", kSteps[step].name, kSteps[step].key, cells, bytes);
      shown = now;
      ++step;
      if (step < std::size(kSteps)) return keyOf(kSteps[step].key);
    }
    return quit[quitKey++ % quit.size()];
  });
  const char* argv[] = {"QUELMORD", "REFRESH.QMX"};
  try {
    qmx::gameMain(2, argv);
  } catch (const qmx::pc::ProgramExit&) {
  }
  return step == std::size(kSteps) ? 0 : 1;
}

// The peak resident memory as the kernel counts it for this program image
// alone (VmHWM), unlike getrusage, which would count the pages of whatever
// started it.
long peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

int playWholeGame(int fog) {
  qmx::pc::HeadlessBackend* machine = qmx::pc::installHeadless();
  qmx::selfplay::Settings settings;
  settings.seed = 1;
  settings.fog = fog;
  settings.systems = 32;
  settings.holes = 8;
  settings.computers = 6;
  qmx::selfplay::startGame(*machine, settings);
  for (int turn = 0; turn < 32767 && qmx::selfplay::playGameTurn(*machine) != 2; ++turn) {
  }
  std::printf("%ld\n", peakResidentKiB());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "peak") == 0) return playWholeGame(std::atoi(argv[2]) != 0);
  if (argc != 3 || (std::strcmp(argv[1], "write") != 0 && std::strcmp(argv[1], "cells") != 0)) {
    std::fprintf(stderr, "usage: qmx-bench-games write|cells DIR, or qmx-bench-games peak FOG\n");
    return 2;
  }
  const std::filesystem::path dir = std::filesystem::absolute(argv[2]);
  return std::strcmp(argv[1], "write") == 0 ? writeGames(dir) : printCells(dir);
}
