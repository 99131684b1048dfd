/*
 * Turns the running game into the bytes of a game file and back. One set of templates lists the
 * fields of each record and runs over a ByteWriter to save or a ByteReader to load, so both
 * directions share one layout. encodeGame reads the globals directly. Decoding fills a SavedGame
 * held apart and judges it with checkGame; the globals change only in installGame, which takes
 * such a decoded game.
 */
#include "game/savefile_format.h"

#include <cstring>
#include <new>

#include "window/video.h"

namespace qmx {

namespace {

// The last bytes of each fleet record carry no data: they are written as zeros and skipped on
// reading.
constexpr int kFleetLinkBytes = 8;

// Appends to a vector it does not own, which must outlive the writer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<uint8_t>* out) : out_(out) {}
  // Low byte first, whatever the host's own order: 300 (0x012C) becomes 2C 01. Going through
  // uint16_t gives negative values their two's complement bits, so -1 becomes FF FF.
  void field(const int16_t& value) {
    const uint16_t bits = static_cast<uint16_t>(value);
    out_->push_back(static_cast<uint8_t>(bits & 0xff));
    out_->push_back(static_cast<uint8_t>(bits >> 8));
  }
  // Writes the whole array, also what follows the NUL, so that every record keeps its fixed size.
  void text(const char (&bytes)[kNameSize]) { out_->insert(out_->end(), bytes, bytes + kNameSize); }
  void links() { out_->insert(out_->end(), kFleetLinkBytes, 0); }

 private:
  std::vector<uint8_t>* out_;
};

// Reads whole records only: the caller has made sure the bytes are there, and
// the reader never goes past `end` anyway.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  std::size_t left() const { return static_cast<std::size_t>(end_ - at_); }
  // With fewer than 2 bytes left, the value stays as it was and nothing is reported; callers must
  // compare sizes beforehand.
  void field(int16_t& value) {
    if (left() < 2) return;
    value = static_cast<int16_t>(static_cast<uint16_t>(at_[0] | (at_[1] << 8)));
    at_ += 2;
  }
  void text(char (&bytes)[kNameSize]) {
    if (left() < kNameSize) return;
    std::memcpy(bytes, at_, kNameSize);
    at_ += kNameSize;
  }
  // Skips at most to the end, so that `at_` never passes `end_` and left() cannot wrap round.
  void links() { at_ += left() < kFleetLinkBytes ? left() : kFleetLinkBytes; }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};

// The byte layouts, one description for writing and reading: `Io` is a
// ByteWriter over const records or a ByteReader over writable ones.
template <typename Io, typename Header>
void headerFields(Io& io, Header& header) {
  // The order of these calls is the file format. A swapped pair would still survive a save and a
  // load, but files already on disk would be read into the wrong fields.
  io.field(header.shipSpeed);
  io.field(header.playerCount);
  io.field(header.humanCount);
  io.field(header.systemCount);
  io.field(header.blackHoleCount);
  io.field(header.gameTurn);
  io.field(header.currentPlayer);
  io.field(header.fogOfWar);
}

template <typename Io, typename Intel>
void intelFields(Io& io, Intel& known) {
  io.field(known.system);
  io.field(known.lastSeenTurn);
  io.field(known.knownOwner);
  io.field(known.knownColour);
  io.field(known.knownProduction);
  io.field(known.knownGarrison);
  io.field(known.pendingTurns);
  io.field(known.targetCost);
  // The reference is needed for reading: with a copy, the loaded value would be lost.
  for (auto& safe : known.routeSafe) io.field(safe);
}

template <typename Io, typename PlayerRecord>
void playerFields(Io& io, PlayerRecord& player) {
  io.field(player.index);
  io.field(player.alive);
  io.field(player.isHuman);
  io.text(player.name);
  io.field(player.colour);
  io.field(player.homeSystem);
  io.field(player.baseSystem);
  io.field(player.score);
  io.field(player.totalProduction);
  io.field(player.baseReviewTimer);
  // All entries are stored, however many systems the game has, which keeps the player record's
  // size constant.
  for (auto& known : player.intel) intelFields(io, known);
}

template <typename Io, typename SystemRecord>
void systemFields(Io& io, SystemRecord& system) {
  io.field(system.index);
  io.text(system.name);
  io.field(system.x);
  io.field(system.y);
  io.field(system.production);
  io.field(system.garrison);
  io.field(system.meanTravel);
  io.field(system.owner);
  io.field(system.ownerFlag);
  io.field(system.deployTarget);
  io.field(system.deployCount);
  for (auto& turns : system.travelTime) io.field(turns);
}

template <typename Io, typename FleetRecord>
void fleetFields(Io& io, FleetRecord& fleet) {
  io.field(fleet.kind);
  io.field(fleet.player);
  io.field(fleet.ships);
  io.field(fleet.origin);
  io.field(fleet.destination);
  io.field(fleet.turnsTotal);
  io.field(fleet.turnsLeft);
  // pathY goes before pathX, unlike the x and y of a system. Both arrays are stored whole, also
  // the cells beyond the route.
  for (auto& column : fleet.pathY) io.field(column);
  for (auto& row : fleet.pathX) io.field(row);
  io.links();
}

DecodeResult refuse(DecodeResult result, std::string* why, const char* reason) {
  if (why != nullptr) *why = reason;
  return result;
}

// The globals need records of their own: pointers into the SavedGame would dangle once its owner
// lets it go.
template <typename Record>
Record* copyRecord(const Record& record) {
  return newRecord<Record>(kTagEFload, record);
}

DecodeResult decodeRecords(const uint8_t* data, std::size_t size, SavedGame* game, std::string* why) {
  // The size is tested first, so memcmp never reads past a short buffer. Only a failure here
  // answers notGameFile; every later one is invalid.
  if (size < static_cast<std::size_t>(kGameFileTextBytes) ||
      std::memcmp(data, kGameFileText, kGameFileTextBytes) != 0) {
    return refuse(DecodeResult::notGameFile, why, "no game file text");
  }
  if (size < static_cast<std::size_t>(kGameHeaderBytes)) {
    return refuse(DecodeResult::invalid, why, "file ends inside the header");
  }
  ByteReader in(data + kGameFileTextBytes, size - kGameFileTextBytes);
  *game = SavedGame{};
  headerFields(in, game->header);
  // Must come before the counts are used: they size the vectors below, and a negative one would
  // turn into a huge size.
  if (!checkGameHeader(game->header, why)) return DecodeResult::invalid;

  // One player record more than playerCount, for Neutral: 3 players and 10 systems need 4 player
  // records and 10 system records.
  const std::size_t recordBytes = static_cast<std::size_t>(kPlayerBytes) * (game->header.playerCount + 1) +
                                  static_cast<std::size_t>(kStarSystemBytes) * game->header.systemCount;
  if (in.left() < recordBytes) {
    return refuse(DecodeResult::invalid, why, "file ends inside the players or systems");
  }
  game->players.resize(game->header.playerCount + 1);
  for (Player& player : game->players) playerFields(in, player);
  game->systems.resize(game->header.systemCount);
  for (StarSystem& system : game->systems) systemFields(in, system);
  // The fleets run to the end of the file; a short fragment after the last
  // whole record is dropped.
  if (in.left() / kFleetBytes > static_cast<std::size_t>(kLargestGameFleets)) {
    return refuse(DecodeResult::invalid, why, "more fleets than a game can hold");
  }
  game->fleets.resize(in.left() / kFleetBytes);
  for (Fleet& fleet : game->fleets) fleetFields(in, fleet);

  // The view points into the vectors of `game`, which are not resized any more. Its unused slots
  // stay null, as checkGame demands.
  GameView view{};
  view.header = game->header;
  for (std::size_t slot = 0; slot < game->players.size(); ++slot) view.players[slot] = &game->players[slot];
  for (std::size_t index = 0; index < game->systems.size(); ++index) view.systems[index] = &game->systems[index];
  for (const Fleet& fleet : game->fleets) view.fleets.push_back(&fleet);
  if (!checkGame(view, why)) return DecodeResult::invalid;
  return DecodeResult::ok;
}

}  // namespace

// Every slot within the counts must hold a record, since each is dereferenced as it is written.
std::vector<uint8_t> encodeGame() {
  std::vector<uint8_t> bytes(kGameFileText, kGameFileText + kGameFileTextBytes);
  ByteWriter out(&bytes);
  const GameHeader header = {shipSpeed,      playerCount, humanCount,    systemCount,
                             blackHoleCount, gameTurn,    currentPlayer, fogOfWar};
  headerFields(out, header);
  for (int slot = 0; slot <= playerCount; ++slot) playerFields(out, *players[slot]);
  for (int index = 0; index < systemCount; ++index) systemFields(out, *systems[index]);
  // Fleets have no count in the file; they are written last, in list order, and the file's size
  // tells how many there are.
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) fleetFields(out, *fleet);
  return bytes;
}

// The fleets of a file are as many as its size allows: running out of
// memory for them is fatal, as for the records of any game being loaded.
DecodeResult decodeGame(const uint8_t* data, std::size_t size, SavedGame* game, std::string* why) {
  try {
    return decodeRecords(data, size, game, why);
  } catch (const std::bad_alloc&) {
    Werror(kTagEFload);
  }
}

// Expects a game that decodeGame accepted: nothing is checked again, and the vectors' sizes must
// match the header's counts.
void installGame(const SavedGame& game) {
  // Comes first, while the globals still describe the old game; the lines below overwrite its
  // counts and pointers.
  EMend();
  shipSpeed = game.header.shipSpeed;
  playerCount = game.header.playerCount;
  humanCount = game.header.humanCount;
  systemCount = game.header.systemCount;
  blackHoleCount = game.header.blackHoleCount;
  gameTurn = game.header.gameTurn;
  currentPlayer = game.header.currentPlayer;
  fogOfWar = game.header.fogOfWar;
  for (std::size_t slot = 0; slot < game.players.size(); ++slot) players[slot] = copyRecord(game.players[slot]);
  for (std::size_t index = 0; index < game.systems.size(); ++index) systems[index] = copyRecord(game.systems[index]);
  // Appending in file order keeps the list order in which encodeGame wrote the fleets.
  for (const Fleet& fleet : game.fleets) FleetAppend(copyRecord(fleet));
}

}  // namespace qmx
