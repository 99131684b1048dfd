// The saved-game bytes: where every field lies, a game surviving the trip
// through its bytes unchanged, and damaged files refused without harm to the
// running game.
#include "game/savefile_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/fixture.h"
#include "engine/fleets.h"
#include "game/generation.h"
#include "game/invariants.h"
#include "game/random.h"
#include "game/state.h"

namespace qmx {
namespace {

using Bytes = std::vector<uint8_t>;

// The header is 26 bytes of text and eight 16-bit fields, 26 + 16 = 42, with no padding before the
// first player.
constexpr size_t kPlayersAt = 42;
// Works out to 42 + 10348 = 10390. The offsets here are written as plain numbers, not taken from
// the encoder's own constants, so a changed layout fails the tests instead of moving along with
// them.
constexpr size_t kSystemsAt = kPlayersAt + 2587 * 4;  // Neutral and 3 players
// 10390 + 558 = 10948, which holds only while the fixture has six systems and three players.
constexpr size_t kFleetsAt = kSystemsAt + 93 * 6;

// Slot 0 is Neutral, so player 1 starts at 42 + 2587 = 2629. A record is 27 bytes of fields and
// names followed by 32 intel entries of 80 bytes each.
size_t playerAt(int slot) { return kPlayersAt + 2587 * slot; }
// A record is 29 bytes of fields followed by 32 travel times of two bytes, written in full even
// when the game has fewer systems.
size_t systemAt(int index) { return kSystemsAt + 93 * index; }
// `position` counts from 0 along the fleet list. A record is 14 bytes of fields, two route arrays
// of 60 bytes each and 8 bytes for the links.
size_t fleetAt(int position) { return kFleetsAt + 142 * position; }
// For example, travelAt(2, 4) is 10390 + 186 + 29 + 8 = 10613.
size_t travelAt(int from, int to) { return systemAt(from) + 29 + 2 * to; }

// Low byte first. The cast to int16_t restores the sign: bytes FF FF give -1, where the bare sum
// would give 65535.
int get16(const Bytes& bytes, size_t at) { return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)); }
// Negative values go in as two's complement, so -1 is stored as FF FF and get16 reads it back as
// -1.
void put16(Bytes& bytes, size_t at, int value) {
  bytes[at] = static_cast<uint8_t>(value & 0xff);
  bytes[at + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
}

// Moves system `index` of a six-system file to the first cell that no
// system holds, leaving the travel times as they were.
void moveToFreeCell(Bytes& bytes, int index) {
  // The system's own present cell counts as taken too, so it does end up somewhere else, and the
  // new cell is shared with no other system. The only thing then wrong with the file is its travel
  // times.
  for (int row = 0; row < kMapRows; ++row) {
    for (int column = 0; column < kMapCols; ++column) {
      bool taken = false;
      for (int other = 0; other < 6; ++other) {
        taken = taken || (get16(bytes, systemAt(other) + 11) == row && get16(bytes, systemAt(other) + 13) == column);
      }
      if (taken) continue;
      put16(bytes, systemAt(index) + 11, row);
      put16(bytes, systemAt(index) + 13, column);
      return;
    }
  }
}

// Six systems, two black holes, three players (two human), fog of war on,
// turn 5 of player 1, and three fleets in flight; player 3 has lost his home
// and holds only his fleet.
class SaveFileTest : public ::testing::Test {
 protected:
  // Also called directly by EveryFieldLiesAtItsOffset before each of its cases, so it has to start
  // from a full reset and may not rely on a fresh process.
  void SetUp() override {
    resetGameState();
    testing::startGameScreen();
    systemCount = 6;
    blackHoleCount = 2;
    playerCount = 3;
    humanCount = 2;
    shipSpeed = 2;
    fogOfWar = 1;
    // A fixed seed keeps the galaxy repeatable. The damage cases name particular systems and
    // expect particular reasons, so they need the same map each time.
    randomSeed(1234);
    EMbegin();
    // The launch order becomes the list order: position 0 is player 1's attack with 30 ships,
    // position 1 player 3's recon with 1, position 2 player 2's deployment with 4. The tests below
    // address fleets by these positions.
    launchFrom(1, kAttack, 30);
    launchFrom(3, kRecon, 1);
    launchFrom(2, kDeployment, 4);
    // Has to follow the launches, since player 3's fleet starts from this system. He stays alive
    // through that fleet alone, which is what the case "player 3 is out" relies on.
    systems[players[3]->homeSystem]->owner = 0;
    // Turn and current player are set last because launchFrom overwrites currentPlayer.
    gameTurn = 5;
    currentPlayer = 1;
    // A failed ASSERT inside launchFrom returns only from launchFrom, so the count is checked here
    // to stop the setup when a launch went wrong.
    ASSERT_EQ(fleetCount(), 3);
    std::string why;
    ASSERT_TRUE(checkGameInvariants(&why)) << why;
  }
  void TearDown() override { resetGameState(); }

  // To the system farthest from the player's home, for a long route.
  static void launchFrom(int player, int16_t kind, int16_t ships) {
    // The search starts from a system other than the home, so a fleet never gets its origin as its
    // target. On equal travel times the lower index stays, because only a longer trip replaces it.
    const int16_t home = players[player]->homeSystem;
    int16_t target = home == 0 ? 1 : 0;
    for (int16_t j = 0; j < systemCount; ++j) {
      if (TravelTime(home, j) > TravelTime(home, target)) target = j;
    }
    // FleetLaunch takes no player argument; the side that launches is chosen through currentPlayer
    // beforehand.
    currentPlayer = static_cast<int16_t>(player);
    ASSERT_NE(FleetLaunch(kind, ships, home, target), 0);
  }

  // Follows `next` only and needs a list that ends in null, so it can't be used while a test has
  // bent the links into a ring.
  static int fleetCount() {
    int count = 0;
    for (const Fleet* f = fleetHead; f != nullptr; f = f->next) ++count;
    return count;
  }
};

// Writes a marker into one field of the running game, encodes it and looks for the marker at the
// expected offset. The lambdas look up players, systems and fleets when they are called, so they
// reach the objects of the latest SetUp.
TEST_F(SaveFileTest, EveryFieldLiesAtItsOffset) {
  struct Case {
    const char* field;
    std::function<void()> set;  // stores 0x1234 in the field
    size_t offset;
    int expected = 0x1234;
  };
  // The two bytes differ, so a swapped byte order shows: stored as 34 12 it reads back as 0x1234,
  // stored as 12 34 it would read as 0x3412. The name cases write the same two bytes as
  // characters.
  const int16_t v = 0x1234;
  const Case cases[] = {
      {"shipSpeed", [&] { shipSpeed = v; }, 26},
      {"playerCount", [] {}, 28, 3},  // the counts size the file
      {"humanCount", [&] { humanCount = v; }, 30},
      {"systemCount", [] {}, 32, 6},
      {"blackHoleCount", [&] { blackHoleCount = v; }, 34},
      {"gameTurn", [&] { gameTurn = v; }, 36},
      {"currentPlayer", [&] { currentPlayer = v; }, 38},
      {"fogOfWar", [&] { fogOfWar = v; }, 40},
      {"player.index", [&] { players[2]->index = v; }, playerAt(2) + 0},
      {"player.alive", [&] { players[2]->alive = v; }, playerAt(2) + 2},
      {"player.isHuman", [&] { players[2]->isHuman = v; }, playerAt(2) + 4},
      {"player.name", [&] { std::memcpy(players[2]->name, "\x34\x12", 2); }, playerAt(2) + 6},
      {"player.colour", [&] { players[2]->colour = v; }, playerAt(2) + 15},
      {"player.homeSystem", [&] { players[2]->homeSystem = v; }, playerAt(2) + 17},
      {"player.baseSystem", [&] { players[2]->baseSystem = v; }, playerAt(2) + 19},
      {"player.score", [&] { players[2]->score = v; }, playerAt(2) + 21},
      {"player.totalProduction", [&] { players[2]->totalProduction = v; }, playerAt(2) + 23},
      {"player.baseReviewTimer", [&] { players[2]->baseReviewTimer = v; }, playerAt(2) + 25},
      {"intel.system", [&] { players[2]->intel[3].system = v; }, playerAt(2) + 27 + 240},
      {"intel.lastSeenTurn", [&] { players[2]->intel[3].lastSeenTurn = v; }, playerAt(2) + 269},
      {"intel.knownOwner", [&] { players[2]->intel[3].knownOwner = v; }, playerAt(2) + 271},
      {"intel.knownColour", [&] { players[2]->intel[3].knownColour = v; }, playerAt(2) + 273},
      {"intel.knownProduction", [&] { players[2]->intel[3].knownProduction = v; }, playerAt(2) + 275},
      {"intel.knownGarrison", [&] { players[2]->intel[3].knownGarrison = v; }, playerAt(2) + 277},
      {"intel.pendingTurns", [&] { players[2]->intel[3].pendingTurns = v; }, playerAt(2) + 279},
      {"intel.targetCost", [&] { players[2]->intel[3].targetCost = v; }, playerAt(2) + 281},
      {"intel.routeSafe[5]", [&] { players[2]->intel[3].routeSafe[5] = v; }, playerAt(2) + 283 + 10},
      {"intel[31].routeSafe[31]", [&] { players[2]->intel[31].routeSafe[31] = v; }, playerAt(2) + 2585},
      {"system.index", [&] { systems[4]->index = v; }, systemAt(4) + 0},
      {"system.name", [&] { std::memcpy(systems[4]->name, "\x34\x12", 2); }, systemAt(4) + 2},
      {"system.x", [&] { systems[4]->x = v; }, systemAt(4) + 11},
      {"system.y", [&] { systems[4]->y = v; }, systemAt(4) + 13},
      {"system.production", [&] { systems[4]->production = v; }, systemAt(4) + 15},
      {"system.garrison", [&] { systems[4]->garrison = v; }, systemAt(4) + 17},
      {"system.meanTravel", [&] { systems[4]->meanTravel = v; }, systemAt(4) + 19},
      {"system.owner", [&] { systems[4]->owner = v; }, systemAt(4) + 21},
      {"system.ownerFlag", [&] { systems[4]->ownerFlag = v; }, systemAt(4) + 23},
      {"system.deployTarget", [&] { systems[4]->deployTarget = v; }, systemAt(4) + 25},
      {"system.deployCount", [&] { systems[4]->deployCount = v; }, systemAt(4) + 27},
      {"system.travelTime[31]", [&] { systems[4]->travelTime[31] = v; }, systemAt(4) + 91},
      {"fleet.kind", [&] { fleetHead->next->kind = v; }, fleetAt(1) + 0},
      {"fleet.player", [&] { fleetHead->next->player = v; }, fleetAt(1) + 2},
      {"fleet.ships", [&] { fleetHead->next->ships = v; }, fleetAt(1) + 4},
      {"fleet.origin", [&] { fleetHead->next->origin = v; }, fleetAt(1) + 6},
      {"fleet.destination", [&] { fleetHead->next->destination = v; }, fleetAt(1) + 8},
      {"fleet.turnsTotal", [&] { fleetHead->next->turnsTotal = v; }, fleetAt(1) + 10},
      {"fleet.turnsLeft", [&] { fleetHead->next->turnsLeft = v; }, fleetAt(1) + 12},
      {"fleet.pathY[2]", [&] { fleetHead->next->pathY[2] = v; }, fleetAt(1) + 14 + 4},
      {"fleet.pathX[29]", [&] { fleetHead->next->pathX[29] = v; }, fleetAt(1) + 74 + 58},
  };
  const Bytes original = encodeGame();
  // 10948 + 426 = 11374 bytes. Were the size wrong, the fixed offsets below would mean nothing,
  // hence ASSERT.
  ASSERT_EQ(original.size(), kFleetsAt + 142 * 3);
  EXPECT_EQ(std::string(original.begin(), original.begin() + 26), "Quelmordanix 1.0 Game File");
  for (const Case& c : cases) {
    // Rebuilds the game so that the previous case's marker is gone. Many markers make the game
    // invalid, such as a home system of 4660, and encodeGame is expected to write them as they
    // are, without checking.
    SetUp();
    c.set();
    const Bytes bytes = encodeGame();
    EXPECT_EQ(get16(bytes, c.offset), c.expected) << c.field;
  }
  // The links of every fleet are written as zeros.
  SetUp();
  // `original` was encoded while the middle fleet had neighbours on both sides, so zeros here show
  // that no address reaches the file. Byte-for-byte comparison of two encodings depends on that.
  for (int position = 0; position < 3; ++position) {
    EXPECT_EQ(Bytes(original.begin() + fleetAt(position) + 134, original.begin() + fleetAt(position) + 142),
              Bytes(8, 0));
  }
}

// Decoding and installing are separate steps: decodeGame fills only the SavedGame, and nothing in
// the running game changes until installGame.
TEST_F(SaveFileTest, GameSurvivesEncodeDecodeInstallByteForByte) {
  // Bytes after a name's NUL belong to the file too.
  std::memcpy(players[1]->name, "Bob\0xy\0z", kNameSize);
  const Bytes original = encodeGame();

  SavedGame saved;
  std::string why;
  ASSERT_EQ(decodeGame(original.data(), original.size(), &saved, &why), DecodeResult::ok) << why;
  EXPECT_EQ(encodeGame(), original) << "decoding leaves the running game alone";

  // Starting from an emptied state makes sure that what encodeGame finds afterwards came from
  // `saved`. The file has a black hole count but no cells for the holes, so one is placed by hand
  // to see that installGame leaves the array alone.
  resetGameState();
  BlackHole* const hole = new BlackHole{3, 3};
  blackHoles[1] = hole;
  installGame(saved);
  EXPECT_EQ(encodeGame(), original);
  EXPECT_TRUE(checkGameInvariants(&why)) << why;
  EXPECT_EQ(blackHoles[1], hole) << "the black holes of the running program stay";
  EXPECT_EQ(blackHoles[0], nullptr);
  // The expected order is 30, 1, 4. The file's link bytes are zeros, so installGame has to rebuild
  // `next`, `prev` and both list ends from the order of the records.
  EXPECT_EQ(fleetHead->ships, 30);
  EXPECT_EQ(fleetTail->ships, 4);
  EXPECT_EQ(fleetTail->prev->ships, 1);
}

// The file holds no fleet count, so the number of fleets follows from its length. The same
// SavedGame is used three times, and the final count of 4 also shows that each decode replaces the
// earlier fleets instead of adding to them.
TEST_F(SaveFileTest, FleetsRunToTheEndOfTheFile) {
  const Bytes withFleets = encodeGame();
  SavedGame saved;
  std::string why;

  // Cut at byte 10948, right after the last system: a game with no fleets is a whole file.
  const Bytes none(withFleets.begin(), withFleets.begin() + kFleetsAt);
  ASSERT_EQ(decodeGame(none.data(), none.size(), &saved, &why), DecodeResult::ok) << why;
  EXPECT_TRUE(saved.fleets.empty());

  // 141 bytes are one short of a record. The byte pushed later completes it, and as a copy of
  // fleet 0 it passes every check.
  Bytes fragment = withFleets;
  fragment.insert(fragment.end(), withFleets.begin() + fleetAt(0), withFleets.begin() + fleetAt(0) + 141);
  ASSERT_EQ(decodeGame(fragment.data(), fragment.size(), &saved, &why), DecodeResult::ok) << why;
  EXPECT_EQ(saved.fleets.size(), 3u) << "a short fragment at the end is dropped";

  fragment.push_back(withFleets[fleetAt(0) + 141]);
  ASSERT_EQ(decodeGame(fragment.data(), fragment.size(), &saved, &why), DecodeResult::ok) << why;
  EXPECT_EQ(saved.fleets.size(), 4u);
}

// Each case breaks one thing in a good file and expects a reason naming it, so the order of the
// decoder's checks matters. With a player count of 7 the file is also too short, yet the count has
// to be reported, which means counts are checked before they are used to work out sizes.
TEST_F(SaveFileTest, DamagedFilesAreRefusedAndTheRunningGameStays) {
  struct Case {
    const char* expectedWhy;  // part of the reason given
    std::function<void(Bytes&)> damage;
    DecodeResult result = DecodeResult::invalid;
  };
  // The route cases damage cell number t, so a route has to be checked from cell 0 through t, one
  // cell more than it has turns. Turns left may equal t but not t + 1.
  const int t = fleetHead->turnsTotal;
  // Ship speed 1 is within range, but the stored travel times no longer fit it, so the complaint
  // comes from system 0. Clearing `alive` gives different reasons for players 2 and 3: player 2
  // still owns a system, while player 3 has only fleet 1.
  const Case cases[] = {
      {"no game file text", [](Bytes& b) { b.clear(); }, DecodeResult::notGameFile},
      {"no game file text", [](Bytes& b) { b.resize(25); }, DecodeResult::notGameFile},
      {"no game file text", [](Bytes& b) { b[12] = '2'; }, DecodeResult::notGameFile},
      {"inside the header", [](Bytes& b) { b.resize(41); }},
      {"inside the players", [](Bytes& b) { b.resize(systemAt(5) + 92); }},
      {"ship speed", [](Bytes& b) { put16(b, 26, 0); }},
      {"ship speed", [](Bytes& b) { put16(b, 26, 5); }},
      {"player count", [](Bytes& b) { put16(b, 28, 1); }},
      {"player count", [](Bytes& b) { put16(b, 28, 7); }},
      {"human count", [](Bytes& b) { put16(b, 30, 4); }},
      {"human count", [](Bytes& b) { put16(b, 30, -1); }},
      {"system count", [](Bytes& b) { put16(b, 32, 2); }},
      {"system count", [](Bytes& b) { put16(b, 32, 33); }},
      {"black hole count", [](Bytes& b) { put16(b, 34, 9); }},
      {"game turn", [](Bytes& b) { put16(b, 36, -1); }},
      {"current player", [](Bytes& b) { put16(b, 38, 5); }},
      {"fog of war", [](Bytes& b) { put16(b, 40, 2); }},
      {"player 2: index", [](Bytes& b) { put16(b, playerAt(2), 1); }},
      {"player 1: name", [](Bytes& b) { std::memset(&b[playerAt(1) + 6], 'A', 9); }},
      {"player 1: home", [](Bytes& b) { put16(b, playerAt(1) + 17, 6); }},
      {"player 1: base", [](Bytes& b) { put16(b, playerAt(1) + 19, -1); }},
      {"player 0: base", [](Bytes& b) { put16(b, playerAt(0) + 19, 6); }},
      {"intel 31: system", [](Bytes& b) { put16(b, playerAt(2) + 27 + 80 * 31, 6); }},
      {"intel 4: owner", [](Bytes& b) { put16(b, playerAt(3) + 27 + 80 * 4 + 4, 4); }},
      {"system 5: index", [](Bytes& b) { put16(b, systemAt(5), 0); }},
      {"system 0: name", [](Bytes& b) { std::memset(&b[systemAt(0) + 2], 'A', 9); }},
      {"off the map", [](Bytes& b) { put16(b, systemAt(2) + 11, 18); }},
      {"off the map", [](Bytes& b) { put16(b, systemAt(2) + 13, -1); }},
      {"share a cell", [](Bytes& b) { std::memcpy(&b[systemAt(3) + 11], &b[systemAt(1) + 11], 4); }},
      {"system 2: owner", [](Bytes& b) { put16(b, systemAt(2) + 21, 4); }},
      {"deployment target", [](Bytes& b) { put16(b, systemAt(2) + 25, 2); }},
      {"deployment target", [](Bytes& b) { put16(b, systemAt(2) + 25, 6); }},
      {"garrison", [](Bytes& b) { put16(b, systemAt(2) + 17, -1); }},
      {"system 2: travel time to 4", [](Bytes& b) { put16(b, travelAt(2, 4), get16(b, travelAt(2, 4)) + 1); }},
      {"system 4: travel time to 2", [](Bytes& b) { put16(b, travelAt(4, 2), get16(b, travelAt(4, 2)) - 1); }},
      {"system 3: travel time to 3", [](Bytes& b) { put16(b, travelAt(3, 3), 1); }},
      {"system 1: mean travel time", [](Bytes& b) { put16(b, systemAt(1) + 19, get16(b, systemAt(1) + 19) + 1); }},
      {"system 0: travel time to 1", [](Bytes& b) { put16(b, 26, 1); }},  // another ship speed
      {"system 0: travel time to 5", [](Bytes& b) { moveToFreeCell(b, 5); }},
      {"who is out", [](Bytes& b) { put16(b, playerAt(2) + 2, 0); }},
      {"fleet 1: player 3 is out", [](Bytes& b) { put16(b, playerAt(3) + 2, 0); }},
      {"fleet 1: kind", [](Bytes& b) { put16(b, fleetAt(1), 3); }},
      {"fleet 0: player", [](Bytes& b) { put16(b, fleetAt(0) + 2, 0); }},
      {"fleet 0: player", [](Bytes& b) { put16(b, fleetAt(0) + 2, 4); }},
      {"fleet 0: ships", [](Bytes& b) { put16(b, fleetAt(0) + 4, -3); }},
      {"fleet 0: from", [&](Bytes& b) { put16(b, fleetAt(0) + 8, get16(b, fleetAt(0) + 6)); }},
      {"fleet 0: from", [](Bytes& b) { put16(b, fleetAt(0) + 8, 6); }},
      {"fleet 0: from", [](Bytes& b) { put16(b, fleetAt(0) + 6, -1); }},
      {"travel time", [](Bytes& b) { put16(b, fleetAt(0) + 10, 0); }},
      {"travel time", [](Bytes& b) { put16(b, fleetAt(0) + 10, 25); }},
      {"turns left", [&](Bytes& b) { put16(b, fleetAt(0) + 12, t + 1); }},
      {"turns left", [](Bytes& b) { put16(b, fleetAt(0) + 12, -1); }},
      {"route cell", [&](Bytes& b) { put16(b, fleetAt(0) + 74 + 2 * t, 18); }},
      {"route cell", [&](Bytes& b) { put16(b, fleetAt(0) + 14 + 2 * t, 19); }},
  };
  const Bytes original = encodeGame();
  for (const Case& c : cases) {
    // Every case damages its own copy, so the faults don't add up.
    Bytes bytes = original;
    c.damage(bytes);
    SavedGame saved;
    std::string why;
    EXPECT_EQ(decodeGame(bytes.data(), bytes.size(), &saved, &why), c.result) << c.expectedWhy;
    // The expected text is only a part of the reason, which leaves room for further detail in the
    // message.
    EXPECT_NE(why.find(c.expectedWhy), std::string::npos) << why;
    EXPECT_EQ(encodeGame(), original) << c.expectedWhy;
  }
}

// Each fault is undone before the next one is made, so every check sees a single broken link.
TEST_F(SaveFileTest, InvariantsFollowTheFleetListBothWays) {
  std::string why;
  Fleet* middle = fleetHead->next;
  middle->prev = nullptr;
  EXPECT_FALSE(checkGameInvariants(&why));
  EXPECT_EQ(why, "fleet 1: link back is wrong");
  middle->prev = fleetHead;

  fleetTail = middle;
  EXPECT_FALSE(checkGameInvariants(&why));
  EXPECT_EQ(why, "fleetTail is not the last fleet");
  fleetTail = middle->next;

  // Closes the list into a ring, where a plain walk along `next` would never end; the check has to
  // return false all the same. The link is mended before TearDown resets the game.
  fleetTail->next = fleetHead;
  EXPECT_FALSE(checkGameInvariants(&why));
  fleetTail->next = nullptr;
  EXPECT_TRUE(checkGameInvariants(&why)) << why;
}

// With three players the slots are 0 to 3, so 4 is playerCount + 1 and still valid, while 5 is
// refused. The decoder has to accept the same range, or a game saved at that moment could not be
// loaded.
TEST_F(SaveFileTest, GameBetweenTwoGameTurnsStandsOnePastTheLastPlayer) {
  currentPlayer = 4;  // where the turn loop leaves it after player 3
  std::string why;
  EXPECT_TRUE(checkGameInvariants(&why)) << why;
  const Bytes bytes = encodeGame();
  SavedGame saved;
  EXPECT_EQ(decodeGame(bytes.data(), bytes.size(), &saved, &why), DecodeResult::ok) << why;
  currentPlayer = 5;
  EXPECT_FALSE(checkGameInvariants(&why));
}

}  // namespace
}  // namespace qmx
