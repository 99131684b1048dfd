#include "server/games.h"

#include <boost/asio/post.hpp>

#include "server/log.h"
#include "server/tokens.h"

namespace qmx::server {

namespace asio = boost::asio;

Games::Games(asio::io_context& io, GameSettings settings) : io_(io), settings_(std::move(settings)), reaper_(io) {
  settings_.disk = disk_.get_executor();
}

std::shared_ptr<Game> Games::add(Record record) {
  auto game = std::make_shared<Game>(io_, reaper_, settings_, std::move(record));
  std::lock_guard lock(mutex_);
  games_.emplace(game->id(), game);
  return game;
}

void Games::bringBack() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(settings_.data / "games", error)) {
    const std::string id = entry.path().filename().string();
    if (!isGameId(id)) continue;
    std::string why;
    std::optional<Record> record = GameFolder(settings_.data, id).load(&why);
    if (!record) {
      logLine("game " + id + " left aside: " + why);
      continue;
    }
    const bool over = record->state == State::Over;
    auto game = add(std::move(*record));
    if (!over) {
      logLine("game " + id + ": bringing it back");
      asio::post(game->strand(), [game] { game->start(false); });
    }
  }
  if (error) logLine("cannot read " + (settings_.data / "games").string() + ": " + error.message());
}

std::shared_ptr<Game> Games::create(std::string* token, std::string* why) {
  std::optional<Record> record = Game::make(settings_, token, why);
  if (!record) return nullptr;
  auto game = add(std::move(*record));
  logLine("game " + game->id() + ": created");
  asio::post(game->strand(), [game] { game->start(true); });
  return game;
}

std::shared_ptr<Game> Games::find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  auto found = games_.find(id);
  return found == games_.end() ? nullptr : found->second;
}

void Games::shutdown(std::function<void()> stopped) {
  std::lock_guard lock(mutex_);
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
  if (players_ == 0) asio::post(io_, quiet_);
}

void Games::playerGone() {
  std::lock_guard lock(mutex_);
  if (--players_ == 0 && quiet_) asio::post(io_, quiet_);
}

}  // namespace qmx::server
