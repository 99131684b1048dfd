/*
 * Turns game records into JSON files and back, moves a game's journal through its replay, and
 * keeps the list of finished games. save() puts a finished temporary file in the place of the old
 * record; load() parses that file and hands it to recordOf(), which gives a record only if its
 * checks pass. When a game comes back, setAsideJournal() has its turn before dropOldJournal(). No
 * state is held in memory between calls: what one call leaves for the next is in the files.
 */
#include "server/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "server/tokens.h"

namespace qmx::server {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

constexpr const char* kRecord = "game.json";
constexpr const char* kJournal = "journal.qmj";
constexpr const char* kOldJournal = "journal.old.qmj";
constexpr const char* kFinished = "finished";
constexpr const char* kReplays = "replays";

// The reason is taken from errno as it stands at the call; the constant false lets a caller report
// and fail in one statement.
bool failed(std::string* why, const std::string& what) {
  *why = what + ": " + std::strerror(errno);
  return false;
}

// A new or renamed file is an entry in its folder, and syncing the file alone does not secure that
// entry: the folder needs an fsync of its own.
bool syncFolder(const fs::path& dir, std::string* why) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed(why, "cannot open " + dir.string());
  const bool ok = fsync(fd) == 0;
  close(fd);
  return ok || failed(why, "cannot sync " + dir.string());
}

// write() may take only part of the text, so the loop goes on from what is done: if 200 of 300
// bytes were taken, the next call offers the last 100. Empty text succeeds without a write.
bool writeWhole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A path that exists already counts as success, so this can be repeated at every start.
bool makeFolder(const fs::path& dir, std::string* why) {
  if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return true;
  return failed(why, "cannot make " + dir.string());
}

json::value endValue(const std::optional<net::End>& end) {
  if (!end) return nullptr;
  return json::object{{"status", end->status}, {"message", end->message}};
}

// Matching against stateName() keeps the words read and written the same. A new State must join
// this list too, or records in that state will not load.
std::optional<State> stateNamed(std::string_view name) {
  for (State s : {State::Setup, State::Playing, State::Over}) {
    if (name == stateName(s)) return s;
  }
  return std::nullopt;
}

// Takes a pointer so that a field that is absent, hence null, is refused like one of the wrong
// type or length.
bool isHash(const json::value* v) {
  if (!v || !v->is_string()) return false;
  const json::string& s = v->get_string();
  return s.size() == 64 && isToken(std::string_view(s).substr(0, 32)) && isToken(std::string_view(s).substr(32));
}

json::value keyboardValue(const net::Keyboard& k) {
  return json::object{{"slot", k.slot}, {"private", k.privateScreen}, {"gameTurn", k.gameTurn}};
}

// Leaves *out alone on failure. The bounds, both included, let laterFields() narrow the slot to 8
// bits and the turn to 16 without changing their values.
bool intIn(const json::object& o, std::string_view name, int64_t lo, int64_t hi, int64_t* out) {
  const json::value* v = o.if_contains(name);
  if (!v || !v->is_int64() || v->get_int64() < lo || v->get_int64() > hi) return false;
  *out = v->get_int64();
  return true;
}

// The fields a game.json of an older server has not: absent, they keep
// their defaults; present, they must be right.
bool laterFields(const json::object& o, Record* r) {
  if (const json::value* spectator = o.if_contains("spectator")) {
    if (!isHash(spectator)) return false;
    r->spectatorHash = spectator->get_string();
  }
  if (const json::value* spectate = o.if_contains("spectate")) {
    if (!spectate->is_bool()) return false;
    r->spectate = spectate->get_bool();
  }
  if (const json::value* keyboard = o.if_contains("keyboard")) {
    const json::object* k = keyboard->if_object();
    const json::value* privateScreen = k ? k->if_contains("private") : nullptr;
    int64_t slot = 0;
    int64_t turn = 0;
    // Slot 0 is accepted here, unlike in the seats: Table takes it to mean that the creator has
    // the keyboard.
    if (!k || !intIn(*k, "slot", 0, net::kMaxSlot, &slot) || !intIn(*k, "gameTurn", INT16_MIN, INT16_MAX, &turn) ||
        !privateScreen || !privateScreen->is_bool()) {
      return false;
    }
    r->keyboard = {static_cast<uint8_t>(slot), privateScreen->get_bool(), static_cast<int16_t>(turn)};
  }
  return true;
}

// The record in a parsed game.json, or nothing if any part of it is amiss.
std::optional<Record> recordOf(const json::value& value) {
  const json::object* o = value.if_object();
  if (!o) return std::nullopt;
  Record r;
  const json::value* id = o->if_contains("id");
  const json::value* creator = o->if_contains("creator");
  const json::value* invitations = o->if_contains("invitations");
  const json::value* state = o->if_contains("state");
  const json::value* seats = o->if_contains("seats");
  const json::value* end = o->if_contains("end");
  // The tests run from left to right, so each pointer is checked before it is used. The exact
  // count of invitations lets the loop below index both arrays alike.
  if (!id || !id->is_string() || !isGameId(id->get_string()) || !isHash(creator) || !invitations ||
      !invitations->is_array() || invitations->get_array().size() != r.invitationHashes.size() || !state ||
      !state->is_string() || !seats || !seats->is_array() || !end) {
    return std::nullopt;
  }
  r.id = id->get_string();
  r.creatorHash = creator->get_string();
  for (size_t i = 0; i < r.invitationHashes.size(); ++i) {
    const json::value& h = invitations->get_array()[i];
    if (!isHash(&h)) return std::nullopt;
    r.invitationHashes[i] = h.get_string();
  }
  const std::optional<State> s = stateNamed(state->get_string());
  if (!s) return std::nullopt;
  r.state = *s;
  for (const json::value& seat : seats->get_array()) {
    const json::object* so = seat.if_object();
    const json::value* slot = so ? so->if_contains("slot") : nullptr;
    const json::value* name = so ? so->if_contains("name") : nullptr;
    if (!slot || !slot->is_int64() || slot->get_int64() < 1 || slot->get_int64() > net::kMaxSlot || !name ||
        !name->is_string()) {
      return std::nullopt;
    }
    r.seats.push_back({static_cast<int>(slot->get_int64()), std::string(name->get_string())});
  }
  // The end is either an object with both fields or an explicit null, as endValue() writes it; a
  // string or a number here refuses the whole record.
  if (const json::object* e = end->if_object()) {
    const json::value* status = e->if_contains("status");
    const json::value* message = e->if_contains("message");
    if (!status || !status->is_int64() || !message || !message->is_string()) return std::nullopt;
    r.end = net::End{static_cast<int32_t>(status->get_int64()), std::string(message->get_string())};
  } else if (!end->is_null()) {
    return std::nullopt;
  }
  if (!laterFields(*o, &r)) return std::nullopt;
  return r;
}

}  // namespace

bool prepareData(const fs::path& data, std::string* why) {
  return makeFolder(data, why) && makeFolder(data / "games", why);
}

// Must run only once the lock on the data folder is held, as in Server::open(); earlier, a second
// server would wipe the scratch files of the one running. A folder that is missing is no error.
bool prepareReplays(const fs::path& data, std::string* why) {
  std::error_code error;
  fs::remove_all(data / kReplays, error);
  if (error) {
    *why = "cannot empty " + (data / kReplays).string() + ": " + error.message();
    return false;
  }
  return makeFolder(data / kReplays, why);
}

// A failure is not reported: the list then simply lacks the game, while its own folder is
// untouched.
void noteFinished(const fs::path& data, const std::string& id) {
  const fs::path list = data / kFinished;
  const int fd = open(list.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  writeWhole(fd, id + "\n");
  close(fd);
}

std::vector<std::string> lastFinished(const fs::path& data, size_t count) {
  // Only the end of the list is read: it grows by a line a game.
  constexpr size_t kLine = 17;
  std::ifstream in(data / kFinished, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  // One line more than asked is read, because the first is thrown away when the start is not 0.
  // With 5 lines (85 bytes) and a count of 2, reading starts at 34, drops the third line and keeps
  // the last two.
  const std::streamoff from = std::max<std::streamoff>(0, size - static_cast<std::streamoff>((count + 1) * kLine));
  in.seekg(from);
  std::vector<std::string> ids;
  std::string line;
  if (from > 0) std::getline(in, line);  // the end of a line before
  while (std::getline(in, line)) {
    if (isGameId(line)) ids.push_back(line);
  }
  std::reverse(ids.begin(), ids.end());
  if (ids.size() > count) ids.resize(count);
  return ids;
}

// Uses mkdir() directly because makeFolder() would accept a folder that exists, and two games
// would then share it. Syncing the parent keeps the new folder's entry through a crash.
bool GameFolder::create(std::string* why) const {
  if (mkdir(dir_.c_str(), 0700) != 0) return failed(why, "cannot make " + dir_.string());
  return makeFolder(folder(), why) && syncFolder(dir_.parent_path(), why);
}

bool GameFolder::save(const Record& r, std::string* why) const {
  json::array invitations;
  for (const std::string& h : r.invitationHashes) invitations.push_back(json::string(h));
  json::array seats;
  for (const SeatName& s : r.seats) seats.push_back(json::object{{"slot", s.slot}, {"name", s.name}});
  json::object o{{"id", r.id},
                 {"creator", r.creatorHash},
                 {"invitations", std::move(invitations)},
                 {"spectate", r.spectate},
                 {"state", stateName(r.state)},
                 {"seats", std::move(seats)},
                 {"keyboard", keyboardValue(r.keyboard)},
                 {"end", endValue(r.end)}};
  // Left out rather than written empty: laterFields() accepts an absent field but refuses one that
  // is no hash, and the game would not load again.
  if (!r.spectatorHash.empty()) o.emplace("spectator", r.spectatorHash);
  const std::string text = json::serialize(o) + "\n";

  const fs::path target = dir_ / kRecord;
  const fs::path temporary = dir_ / "game.json.new";
  // O_TRUNC clears what a crash during an earlier save may have left under this name.
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return failed(why, "cannot write " + temporary.string());
  // The text must be on the disk before the rename; otherwise a crash could leave the record's
  // name on a file that is empty or cut short.
  const bool written = writeWhole(fd, text) && fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (!written) {
    errno = error;
    unlink(temporary.c_str());
    return failed(why, "cannot write " + temporary.string());
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) return failed(why, "cannot replace " + target.string());
  return syncFolder(dir_, why);
}

std::optional<Record> GameFolder::load(std::string* why) const {
  std::ifstream in(dir_ / kRecord, std::ios::binary);
  if (!in) {
    failed(why, "cannot read " + (dir_ / kRecord).string());
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  boost::system::error_code error;
  const json::value value = json::parse(text.str(), error);
  std::optional<Record> record = error ? std::nullopt : recordOf(value);
  // The id inside must match the folder's name, so a folder copied or renamed to another id is
  // refused as well.
  if (!record || record->id != dir_.filename().string()) {
    *why = (dir_ / kRecord).string() + " is damaged";
    return std::nullopt;
  }
  return record;
}

GameFolder::Aside GameFolder::setAsideJournal(std::string* why) const {
  const fs::path journal = dir_ / kJournal;
  const fs::path old = dir_ / kOldJournal;
  // This test must come first: renaming over a journal already set aside would lose the history
  // still to be replayed.
  if (access(old.c_str(), F_OK) == 0) return Aside::Ready;
  if (access(journal.c_str(), F_OK) != 0) return Aside::NoJournal;
  if (rename(journal.c_str(), old.c_str()) != 0) {
    failed(why, "cannot rename " + journal.string());
    return Aside::Failed;
  }
  return syncFolder(dir_, why) ? Aside::Ready : Aside::Failed;
}

bool GameFolder::dropOldJournal(std::string* why) const {
  const fs::path old = dir_ / kOldJournal;
  // A journal already gone counts as success, so the call can be repeated.
  if (unlink(old.c_str()) != 0 && errno != ENOENT) return failed(why, "cannot remove " + old.string());
  return syncFolder(dir_, why);
}

}  // namespace qmx::server
