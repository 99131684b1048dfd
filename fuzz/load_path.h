// One would-be saved game fed through the program's load path, on the
// headless machine, with everything that must hold afterwards checked: the
// fuzz target and the regression test both come through here.
//
// The load happens during play, as from the System menu: the screen is up
// and a small game with four black holes is running when EFload reads the
// file from disk (the loaded game keeps those holes). Then:
// - a refused file leaves the running game byte for byte as it was, and the
//   player is told (one message, one key);
// - a loaded game keeps the game's rules, nothing is said, and the writer
//   gives its bytes back unchanged (the fleet links as zeros, a short
//   fragment after the last fleet dropped), bytes that are read again;
// - the loaded game can be looked at: the status box, the map and the
//   reports of the player whose turn it is;
// - a loaded game can be played on: a few game turns, every player handed to
//   the computer so that no menu waits for keys, the rules checked after each.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "../tools/selfplay.h"
#include "game/bookkeeping.h"
#include "game/invariants.h"
#include "game/savefile.h"
#include "game/savefile_format.h"
#include "pc/headless.h"
#include "screens/panes.h"
#include "screens/reports.h"

namespace qmx::fuzzing {

struct LoadOutcome {
  bool loaded = false;
  std::string fault;  // empty when everything held
};

namespace detail {

constexpr int kPlayedTurns = 3;
constexpr std::size_t kFleetLinksAt = 134;
constexpr std::size_t kFleetLinkBytes = 8;

// The bytes as a game file of their own on disk, removed again after the
// load. libFuzzer ends a process without running destructors, so nothing is
// kept between loads.
class GameFile {
 public:
  GameFile(const uint8_t* data, std::size_t size) {
    char name[] = "/tmp/qmx-load-XXXXXX.QMX";
    const int fd = mkstemps(name, 4);
    if (fd < 0) fail("creating");
    name_ = name;
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = write(fd, data + done, size - done);
      if (n <= 0) fail("writing");
      done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) fail("closing");
  }
  ~GameFile() { std::remove(name_.c_str()); }
  GameFile(const GameFile&) = delete;
  GameFile& operator=(const GameFile&) = delete;
  const char* name() const { return name_.c_str(); }

 private:
  [[noreturn]] static void fail(const char* step) {
    std::fprintf(stderr, "qmx load harness: %s the game file failed\n", step);
    std::abort();
  }
  std::string name_;
};

// The bytes the writer must give back for a game read from `data`: the whole
// records only, with the fleet links cleared.
inline std::vector<uint8_t> expectedBytes(const uint8_t* data, std::size_t size) {
  const std::size_t records = static_cast<std::size_t>(kGameHeaderBytes) +
                              std::size_t{kPlayerBytes} * (playerCount + 1) +
                              std::size_t{kStarSystemBytes} * systemCount;
  if (size < records) return {};
  const std::size_t fleets = (size - records) / kFleetBytes;
  std::vector<uint8_t> bytes(data, data + records + fleets * kFleetBytes);
  for (std::size_t f = 0; f < fleets; ++f) {
    std::memset(&bytes[records + f * kFleetBytes + kFleetLinksAt], 0, kFleetLinkBytes);
  }
  return bytes;
}

// What the player at the keyboard sees next: the Load command's status box
// and scores, then, when the game names a player, his intel and map as the
// menu loop refreshes them, and every report of the Inspect menu (the two
// that pick a system take the base, the System Data box a key).
inline void showLoadedGame(pc::HeadlessBackend& machine) {
  ESstatus();
  ERscores();
  if (currentPlayer < 1 || currentPlayer > playerCount) return;
  EMintel(currentPlayer);
  ESmap(currentPlayer);
  machine.pushKeys("{Enter}{Enter}{Enter}");
  ERproduction();
  ERgarrison();
  ERfleets();
  ERdeployment();
  ERdistance();
  ERsysdata();
}

inline std::string playOn(pc::HeadlessBackend& machine) {
  humanCount = 0;
  for (int slot = 1; slot <= playerCount; ++slot) players[slot]->isHuman = 0;
  for (int turn = 1; turn <= kPlayedTurns; ++turn) {
    const int16_t result = selfplay::playGameTurn(machine);
    std::string why;
    if (!checkGameInvariants(&why)) {
      return "game turn " + std::to_string(turn) + " after the load broke a rule: " + why;
    }
    if (result == 2) break;
  }
  return {};
}

inline std::string loadChecked(pc::HeadlessBackend& machine, const uint8_t* data, std::size_t size, bool* loaded) {
  // The running game is the same one every time.
  static const std::vector<uint8_t> running = encodeGame();
  machine.pushKeys("{Enter}");  // for the message box, if there is one
  *loaded = EFload(GameFile(data, size).name()) == 1;
  const bool told = machine.scriptLeft() == 0;
  if (!*loaded) {
    if (!told) return "a refused file was refused in silence";
    if (encodeGame() != running) return "a refused file changed the running game";
    return {};
  }
  if (told) return "a loaded game came with a message";

  std::string why;
  if (!checkGameInvariants(&why)) return "a loaded game breaks a rule: " + why;
  const std::vector<uint8_t> written = encodeGame();
  if (written != expectedBytes(data, size)) {
    return "the loaded game is not written back as it was read";
  }
  SavedGame again;
  if (decodeGame(written.data(), written.size(), &again, &why) != DecodeResult::ok) {
    return "a written game is refused: " + why;
  }
  showLoadedGame(machine);
  return playOn(machine);
}

}  // namespace detail

inline LoadOutcome loadAndPlay(const uint8_t* data, std::size_t size) {
  pc::HeadlessBackend* machine = pc::installHeadless();
  selfplay::Settings running;
  running.seed = 4242;
  running.systems = 10;
  running.holes = 4;  // a loaded count above 4 meets empty slots
  running.computers = 3;
  selfplay::startGame(*machine, running);

  LoadOutcome outcome;
  try {
    outcome.fault = detail::loadChecked(*machine, data, size, &outcome.loaded);
  } catch (const pc::ProgramExit& exit) {
    outcome.fault = "the program ended with status " + std::to_string(exit.status);
  } catch (const std::exception& error) {
    outcome.fault = error.what();
  }
  return outcome;
}

}  // namespace qmx::fuzzing
