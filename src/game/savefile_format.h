// The saved-game file as bytes, apart from files and screens: the 26-byte
// text, the eight header words, the Player records 0..playerCount, the
// StarSystem records and the fleets in list order, every number 16-bit
// little-endian, each record written field by field.
//
// Reading is done in two steps so that a bad file never harms the running
// game: decodeGame reads and checks everything into a SavedGame of its own,
// and only a game that passed is installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/invariants.h"
#include "game/state.h"

namespace qmx {

constexpr char kGameFileText[] = "Quelmordanix 1.0 Game File";
constexpr int kGameFileTextBytes = 26;
constexpr int kGameHeaderBytes = kGameFileTextBytes + 8 * 2;

// The largest game the format can hold. The players and systems are as
// many as their tables have slots (Neutral and 6 players, 32 systems). The
// fleets have no count in the file, they run to its end; the format counts
// everything with 16-bit numbers, so they are held to what such a count
// can number, 32,767. No game in play comes near: standing deployments and
// the computer players put a few hundred fleets in flight, and since a
// fleet flies 24 turns at most, the players would have to launch over a
// thousand fleets every game turn. With the fragment shorter than a fleet
// that a file may end in, 4,674,182 bytes: a larger file is no game,
// whatever it starts with.
constexpr int kLargestGameFleets = 32767;
constexpr std::size_t kLargestGameFileBytes =
    std::size_t{kGameHeaderBytes} + std::size_t{kPlayerBytes} * (kMaxPlayers + 1) +
    std::size_t{kStarSystemBytes} * kMaxSystems + std::size_t{kFleetBytes} * kLargestGameFleets + (kFleetBytes - 1);
static_assert(kLargestGameFileBytes == 4674182);

// The running game as the bytes of its saved-game file. The fleet links are
// written as zeros: they mean nothing in a file.
std::vector<uint8_t> encodeGame();

// A game read from a file, held apart from the running one. Its fleets have
// no links.
struct SavedGame {
  GameHeader header{};
  std::vector<Player> players;      // slots 0..playerCount
  std::vector<StarSystem> systems;  // 0..systemCount - 1
  std::vector<Fleet> fleets;        // in file order
};

enum class DecodeResult {
  ok,
  notGameFile,  // shorter than the text, or the text differs
  invalid,      // the text matches but the rest is no game this program made
};

// Reads `size` bytes into `game` and checks them; never reads outside them.
// A fragment shorter than a fleet record at the end is dropped. On anything
// but ok, `why` (if not null) says what is wrong and `game` is of no use.
DecodeResult decodeGame(const uint8_t* data, std::size_t size, SavedGame* game, std::string* why);

// Releases the running game (EMend) and makes the decoded one the running
// game; the black holes stay as they are. Out of memory is fatal ("EFload").
void installGame(const SavedGame& game);

}  // namespace qmx
