// A game on disk: the folder games/ID/ under the server's data folder.
//
//   game.json        what the server keeps of the game: the hashes of its
//                    tokens, whether it may be watched, its state, its
//                    human players, who held the keyboard, how it ended
//   journal.qmj      the program's journal, which is the game's memory
//   journal.old.qmj  the journal being replayed while the game comes back
//   game.log         the program's standard error
//   folder/          the program's current directory (its saved games)
//
// Every change is written to a new file that replaces the old one, and the
// folder is synced, so that a crash at any moment leaves the one or the
// other.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "net/frames.h"
#include "server/table.h"

namespace qmx::server {

struct Record {
  std::string id;
  std::string creatorHash;
  std::array<std::string, net::kMaxSlot> invitationHashes;  // slots 1 to 6
  std::string spectatorHash;                                // empty in a game made before there were spectators
  bool spectate = true;                                     // the creator lets spectators in
  State state = State::Setup;
  std::vector<SeatName> seats;
  net::Keyboard keyboard;  // as it was when the game was last parked
  std::optional<net::End> end;
};

class GameFolder {
 public:
  GameFolder(const std::filesystem::path& data, const std::string& id) : dir_(data / "games" / id) {}

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path folder() const { return dir_ / "folder"; }
  std::filesystem::path log() const { return dir_ / "game.log"; }
  std::filesystem::path journal() const { return dir_ / "journal.qmj"; }

  // Makes the new game's folders; false if the game exists already.
  bool create(std::string* why) const;
  bool save(const Record& record, std::string* why) const;
  std::optional<Record> load(std::string* why) const;

  // Before the program is started again: the journal to replay is put
  // aside as journal.old.qmj, unless one is there already (a replay that
  // did not finish: it is replayed again).
  enum class Aside { NoJournal, Ready, Failed };
  Aside setAsideJournal(std::string* why) const;
  // The program has caught up: the journal put aside is no longer needed.
  bool dropOldJournal(std::string* why) const;

 private:
  std::filesystem::path dir_;
};

// Makes the data folder and its games/ folder when they are missing.
bool prepareData(const std::filesystem::path& data, std::string* why);
// Makes the replays' scratch folder, data/replays/, empty: what replays
// left there when the server last stopped goes.
bool prepareReplays(const std::filesystem::path& data, std::string* why);

// The games that ended, in the order they did: data/finished, a game
// number a line, appended to.
void noteFinished(const std::filesystem::path& data, const std::string& id);
// The last `count` games of it at most, the latest first.
std::vector<std::string> lastFinished(const std::filesystem::path& data, size_t count);

}  // namespace qmx::server
