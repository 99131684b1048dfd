/*
 * Judges a game given as tables of pointers, stopping at the first broken rule and wording it into
 * `why`. checkGame runs the checks in an order where one makes the next possible: the header's
 * counts bound the slots, the slot pass proves the used pointers non-null, and then players,
 * systems, travel times and fleets are read through them. Within a record, an index is likewise
 * ranged before it is used. checkGameInvariants gathers the running globals into such a view,
 * walking the fleet list's links on the way, and hands it to the same checkGame.
 */
#include "game/invariants.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <unordered_set>

#include "game/generation.h"

namespace qmx {

namespace {

// Returns false in every case, so a check can report and leave in one statement. vsnprintf cuts a
// message at 159 characters; with a null `why` nothing is formatted.
bool fail(std::string* why, const char* format, ...) {
  if (why != nullptr) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    *why = text;
  }
  return false;
}

// Both ends belong to the range.
bool within(int value, int low, int high) { return value >= low && value <= high; }

// The row comes first: callers pass a system's x and a fleet's pathX as the row, y and pathY as
// the column.
bool onMap(int row, int column) { return within(row, 0, kMapRows - 1) && within(column, 0, kMapCols - 1); }

// memchr stops at the array's end, so a name without a NUL is found without reading beyond it.
bool terminated(const char (&name)[kNameSize]) { return std::memchr(name, '\0', kNameSize) != nullptr; }

// Needs a checked header and a filled slot, since the record is dereferenced at once and the
// counts serve as limits.
bool checkPlayer(const GameView& game, int slot, std::string* why) {
  const Player& player = *game.players[slot];
  const int lastSystem = game.header.systemCount - 1;
  if (player.index != slot) return fail(why, "player %d: index %d", slot, player.index);
  if (!terminated(player.name)) return fail(why, "player %d: name not terminated", slot);
  if (!within(player.homeSystem, -1, lastSystem)) {
    return fail(why, "player %d: home system %d", slot, player.homeSystem);
  }
  // Nothing reads Neutral's base; every real player's base is a system the
  // map picker and the computer player start from.
  const int lowestBase = slot == 0 ? -1 : 0;
  if (!within(player.baseSystem, lowestBase, lastSystem)) {
    return fail(why, "player %d: base system %d", slot, player.baseSystem);
  }
  // Every entry is checked, also those past systemCount: with 10 systems, an entry for an eleventh
  // that holds system 10 is refused, because 9 is the last index.
  for (int j = 0; j < kMaxSystems; ++j) {
    const SystemIntel& known = player.intel[j];
    if (!within(known.system, 0, lastSystem)) {
      return fail(why, "player %d intel %d: system %d", slot, j, known.system);
    }
    // Owner 0 is Neutral; -1 is accepted too, though it is no player slot.
    if (!within(known.knownOwner, -1, game.header.playerCount)) {
      return fail(why, "player %d intel %d: owner %d", slot, j, known.knownOwner);
    }
  }
  return true;
}

bool checkSystem(const GameView& game, int index, std::string* why) {
  const StarSystem& system = *game.systems[index];
  if (system.index != index) return fail(why, "system %d: index %d", index, system.index);
  if (!terminated(system.name)) return fail(why, "system %d: name not terminated", index);
  if (!onMap(system.x, system.y)) {
    return fail(why, "system %d: cell %d,%d off the map", index, system.x, system.y);
  }
  // Two systems on one cell would be 0 turns apart, and a fleet between them
  // would have no route.
  for (int other = 0; other < index; ++other) {
    // Comparing with lower indexes only meets each pair once, when the higher of the two is
    // checked.
    if (game.systems[other]->x == system.x && game.systems[other]->y == system.y) {
      return fail(why, "systems %d and %d share a cell", other, index);
    }
  }
  // This range must hold before the owner is used as an index into the players further down.
  if (!within(system.owner, 0, game.header.playerCount)) {
    return fail(why, "system %d: owner %d", index, system.owner);
  }
  // -1 passes as no target; a system that deploys to itself is refused.
  if (system.deployTarget != -1 &&
      (!within(system.deployTarget, 0, game.header.systemCount - 1) || system.deployTarget == index)) {
    return fail(why, "system %d: deployment target %d", index, system.deployTarget);
  }
  if (system.garrison < 0) return fail(why, "system %d: garrison %d", index, system.garrison);
  // Production is added to the garrison every turn of its owner: a negative
  // one would drain it below zero.
  if (system.production < 0) {
    return fail(why, "system %d: production %d", index, system.production);
  }
  // Neutral, owner 0, is exempt: its alive flag is not looked at here.
  if (system.owner != 0 && game.players[system.owner]->alive == 0) {
    return fail(why, "system %d: owned by player %d who is out", index, system.owner);
  }
  return true;
}

// The computer player and the Distance report read the travel times as they
// are stored, so a table that the map does not give would change play. The
// systems' cells have been checked apart.
bool checkTravelTable(const GameView& game, int index, std::string* why) {
  const StarSystem& system = *game.systems[index];
  const TravelTable table = travelTable(game.systems, game.header.systemCount, index, game.header.shipSpeed);
  // Only the first systemCount entries are compared; what stands behind them in the stored table
  // is not judged.
  for (int j = 0; j < game.header.systemCount; ++j) {
    if (system.travelTime[j] != table.turns[j]) {
      return fail(why, "system %d: travel time to %d is %d, not %d", index, j, system.travelTime[j], table.turns[j]);
    }
  }
  if (system.meanTravel != table.mean) {
    return fail(why, "system %d: mean travel time %d, not %d", index, system.meanTravel, table.mean);
  }
  return true;
}

// `position` is the fleet's place in list order, and serves only to look it up and name it in
// messages.
bool checkFleet(const GameView& game, int position, std::string* why) {
  const Fleet& fleet = *game.fleets[position];
  const GameHeader& header = game.header;
  if (!within(fleet.kind, kRecon, kAttack)) return fail(why, "fleet %d: kind %d", position, fleet.kind);
  // The range starts at 1, so Neutral can own no fleet.
  if (!within(fleet.player, 1, header.playerCount)) {
    return fail(why, "fleet %d: player %d", position, fleet.player);
  }
  if (game.players[fleet.player]->alive == 0) {
    return fail(why, "fleet %d: player %d is out", position, fleet.player);
  }
  // A fleet of 0 ships passes; only a negative count is refused.
  if (fleet.ships < 0) return fail(why, "fleet %d: ships %d", position, fleet.ships);
  if (!within(fleet.origin, 0, header.systemCount - 1) || !within(fleet.destination, 0, header.systemCount - 1) ||
      fleet.origin == fleet.destination) {
    return fail(why, "fleet %d: from %d to %d", position, fleet.origin, fleet.destination);
  }
  // The longest distance on the map is 24 cells, so a route never needs more
  // than 25 of its 30 cells.
  if (!within(fleet.turnsTotal, 1, 24)) {
    return fail(why, "fleet %d: travel time %d", position, fleet.turnsTotal);
  }
  // Relies on turnsTotal having just been ranged. 0 turns left is still a valid fleet.
  if (!within(fleet.turnsLeft, 0, fleet.turnsTotal)) {
    return fail(why, "fleet %d: turns left %d", position, fleet.turnsLeft);
  }
  // A journey of n turns has n + 1 cells, both ends included: 3 turns check cells 0 to 3. The
  // cells after them are not looked at.
  for (int i = 0; i <= fleet.turnsTotal; ++i) {
    if (!onMap(fleet.pathX[i], fleet.pathY[i])) {
      return fail(why, "fleet %d: route cell %d off the map", position, i);
    }
  }
  return true;
}

}  // namespace

// The order matters: playerCount is ranged first because it is the limit for humanCount,
// systemCount and currentPlayer.
bool checkGameHeader(const GameHeader& header, std::string* why) {
  if (!within(header.playerCount, 2, kMaxPlayers)) {
    return fail(why, "player count %d", header.playerCount);
  }
  // 0 humans is valid: a game may be played by computers alone.
  if (!within(header.humanCount, 0, header.playerCount)) {
    return fail(why, "human count %d", header.humanCount);
  }
  // There are at least as many systems as real players: 4 players need 4 systems or more.
  if (!within(header.systemCount, header.playerCount, kMaxSystems)) {
    return fail(why, "system count %d", header.systemCount);
  }
  if (!within(header.blackHoleCount, 0, kMaxBlackHoles)) {
    return fail(why, "black hole count %d", header.blackHoleCount);
  }
  if (!within(header.shipSpeed, 1, 4)) return fail(why, "ship speed %d", header.shipSpeed);
  if (!within(header.fogOfWar, 0, 1)) return fail(why, "fog of war %d", header.fogOfWar);
  // Before the first game turn the turn loop stands at 0, between two game
  // turns one past the last slot; a file saved by a player holds his slot.
  if (!within(header.currentPlayer, 0, header.playerCount + 1)) {
    return fail(why, "current player %d", header.currentPlayer);
  }
  if (header.gameTurn < 0) return fail(why, "game turn %d", header.gameTurn);
  return true;
}

bool checkGame(const GameView& game, std::string* why) {
  if (!checkGameHeader(game.header, why)) return false;
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    // Slot 0 is Neutral, so 3 players fill slots 0 to 3, one more than playerCount.
    const bool used = slot <= game.header.playerCount;
    // Fails both ways: a used slot without a record, and a record left in a slot beyond the count.
    if ((game.players[slot] != nullptr) != used) {
      return fail(why, "player slot %d %s", slot, used ? "empty" : "not empty");
    }
  }
  for (int index = 0; index < kMaxSystems; ++index) {
    const bool used = index < game.header.systemCount;
    if ((game.systems[index] != nullptr) != used) {
      return fail(why, "system slot %d %s", index, used ? "empty" : "not empty");
    }
  }
  for (int slot = 0; slot <= game.header.playerCount; ++slot) {
    if (!checkPlayer(game, slot, why)) return false;
  }
  for (int index = 0; index < game.header.systemCount; ++index) {
    if (!checkSystem(game, index, why)) return false;
  }
  // A loop of its own, because the table of system 0 already depends on the cells of all later
  // systems, which must have passed checkSystem first.
  for (int index = 0; index < game.header.systemCount; ++index) {
    if (!checkTravelTable(game, index, why)) return false;
  }
  for (int position = 0; position < static_cast<int>(game.fleets.size()); ++position) {
    if (!checkFleet(game, position, why)) return false;
  }
  return true;
}

bool checkGameInvariants(std::string* why) {
  GameView game{};
  // Filled by position: all eight are int16_t, so a swapped pair would compile and be judged under
  // the wrong rule. Keep the order of GameHeader.
  game.header = {shipSpeed, playerCount, humanCount, systemCount, blackHoleCount, gameTurn, currentPlayer, fogOfWar};
  // The arrays are copied whole, unused slots included, so that checkGame can see a record left
  // behind there.
  std::copy(std::begin(players), std::end(players), game.players);
  std::copy(std::begin(systems), std::end(systems), game.systems);

  // Remembers the fleets already met. Without it, a list whose last fleet links back to an earlier
  // one would keep this walk going for ever.
  std::unordered_set<const Fleet*> seen;
  const Fleet* previous = nullptr;
  for (const Fleet* fleet = fleetHead; fleet != nullptr; fleet = fleet->next) {
    if (!seen.insert(fleet).second) return fail(why, "fleet list runs in a circle");
    // The first fleet must have a null prev. The size in the message is this fleet's position, as
    // it has not been added yet.
    if (fleet->prev != previous) {
      return fail(why, "fleet %zu: link back is wrong", game.fleets.size());
    }
    game.fleets.push_back(fleet);
    previous = fleet;
  }
  // For an empty list `previous` is still null, so fleetTail must be null as well.
  if (fleetTail != previous) return fail(why, "fleetTail is not the last fleet");
  return checkGame(game, why);
}

}  // namespace qmx
