/*
 * Keeps the loaded games in one map under one mutex and bounds how many may be in play. Making or
 * finding a game puts it in the map, posts its first step to its own strand and returns a pointer
 * that counts as a hold, and a held game cannot be forgotten. Stopping goes through each game's
 * strand too, and the last one to stop reports back.
 */
#include "server/games.h"

#include <boost/asio/post.hpp>

#include "server/log.h"
#include "server/tokens.h"

namespace qmx::server {

namespace asio = boost::asio;

namespace {

// How far back the finished games are looked for, for the few to watch.
constexpr size_t kFinishedLookedAt = 64;

}  // namespace

Games::Games(asio::io_context& io, GameSettings settings, unsigned maxGames)
    : io_(io), settings_(std::move(settings)), maxGames_(maxGames), reaper_(io) {
  settings_.disk = disk_.get_executor();
}

void Games::countInPlay() {
  unsigned inPlay = 0;
  std::error_code error;
  // A folder that cannot be opened makes the loop empty, and the error is logged below. A record
  // that fails to load is not counted.
  for (const auto& entry : std::filesystem::directory_iterator(settings_.data / "games", error)) {
    const std::string id = entry.path().filename().string();
    if (!isGameId(id)) continue;
    std::string why;
    const std::optional<Record> record = GameFolder(settings_.data, id).load(&why);
    if (record && record->state != State::Over) ++inPlay;
  }
  if (error) logLine("cannot read " + (settings_.data / "games").string() + ": " + error.message());
  std::lock_guard lock(mutex_);
  inPlay_ = inPlay;
}

// The game, counted as held (Game::users_) until the last copy of the
// pointer goes.
std::shared_ptr<Game> Games::held(const std::shared_ptr<Game>& game) {
  // The count drops in the destructor's body, before the member lets go of the game, so the game
  // still exists at that point.
  struct Hold {
    std::shared_ptr<Game> game;
    ~Hold() { --game->users_; }
  };
  ++game->users_;
  auto hold = std::make_shared<Hold>();
  hold->game = game;
  // Shares ownership of the Hold but points at the game, so copies do not raise the count and the
  // last one to go lowers it once.
  return {hold, game.get()};
}

std::shared_ptr<Game> Games::create(bool spectate, std::string* token, std::string* why, Refusal* refusal) {
  // Under the lock from the count to the new game, so that the bound holds.
  std::lock_guard lock(mutex_);
  if (maxGames_ != 0 && inPlay_ >= maxGames_) {
    *refusal = Refusal::Full;
    *why = "the server runs as many games as it may (" + std::to_string(maxGames_) + "); try again later";
    return nullptr;
  }
  std::optional<Record> record = Game::make(settings_, spectate, token, why);
  if (!record) return nullptr;
  auto game = std::make_shared<Game>(io_, *this, reaper_, settings_, std::move(*record));
  games_.emplace(game->id(), game);
  ++inPlay_;
  logLine("game " + game->id() + ": created");
  // Posted, not called, so that start() does not run inside this call, which holds the mutex.
  asio::post(game->strand(), [game] { game->start(); });
  return held(game);
}

std::shared_ptr<Game> Games::find(std::string_view id) {
  if (!isGameId(id)) return nullptr;
  // Held across the load from disk, so that two callers asking for the same id cannot each make a
  // Game for it.
  std::lock_guard lock(mutex_);
  if (auto found = games_.find(id); found != games_.end()) return held(found->second);
  const GameFolder folder(settings_.data, std::string(id));
  std::error_code error;
  if (!std::filesystem::exists(folder.dir(), error)) return nullptr;
  std::string why;
  std::optional<Record> record = folder.load(&why);
  if (!record) {
    logLine("game " + std::string(id) + " left aside: " + why);
    return nullptr;
  }
  auto game = std::make_shared<Game>(io_, *this, reaper_, settings_, std::move(*record));
  games_.emplace(game->id(), game);
  asio::post(game->strand(), [game] { game->idle(); });
  return held(game);
}

bool Games::forget(Game& game) {
  std::lock_guard lock(mutex_);
  auto found = games_.find(game.id());
  // users_ rises only in held(), which runs under this same mutex, so a count of 0 seen here
  // cannot rise before the erase.
  if (game.users_ > 0 || game.writing_ > 0 || found == games_.end() || found->second.get() != &game) return false;
  games_.erase(found);
  return true;
}

void Games::finished() {
  std::lock_guard lock(mutex_);
  if (inPlay_ > 0) --inPlay_;
}

void Games::finishedWritten(const std::string& id) { noteFinished(settings_.data, id); }

std::vector<Record> Games::toWatch(size_t count) const {
  std::vector<Record> records;
  for (const std::string& id : lastFinished(settings_.data, kFinishedLookedAt)) {
    std::string why;
    std::optional<Record> record = GameFolder(settings_.data, id).load(&why);
    if (record && Game::watchable(*record, settings_)) records.push_back(std::move(*record));
    if (records.size() == count) break;
  }
  return records;
}

void Games::shutdown(std::function<void()> stopped) {
  std::lock_guard lock(mutex_);
  // Set before the first post, as a game may stop on another thread while the loop still runs.
  // With three games, the third callback brings it to 0 and posts `stopped`.
  running_ = static_cast<int>(games_.size());
  if (games_.empty()) {
    asio::post(io_, stopped);
    return;
  }
  for (auto& [id, game] : games_) {
    asio::post(game->strand(), [this, game = game, stopped] {
      game->shutdown([this, stopped] {
        if (--running_ == 0) asio::post(io_, stopped);
      });
    });
  }
}

void Games::onQuiet(std::function<void()> quiet) {
  std::lock_guard lock(mutex_);
  quiet_ = std::move(quiet);
  // If the last player has already gone, no playerGone() would come to post it.
  if (players_ == 0) asio::post(io_, quiet_);
}

void Games::playerGone() {
  std::lock_guard lock(mutex_);
  if (--players_ == 0 && quiet_) asio::post(io_, quiet_);
}

}  // namespace qmx::server
