// The server's status frame, a JSON object, as the line a client shows
// outside the picture: the server's own text ("Ann is giving orders"),
// then the players of the game and who of them is there, and how many
// watch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmx::client {

struct SeatView {
  int slot = 0;
  std::string name;
  bool connected = false;
};

struct StatusView {
  std::string text;
  int you = 0;            // this client's slot; 0 for the creator before the setup is over
  bool watching = false;  // this client is a spectator, or watches a replay: it types nothing
  int watchers = 0;       // how many spectators watch the game
  std::vector<SeatView> seats;
};

// The fields a client shows, or nothing when the text is no JSON object.
// A field that is missing or of another type is left at its default.
std::optional<StatusView> parseStatus(std::string_view json);

// "waiting for Bob — Ann (you), Bob (away) — 2 watching", and for a
// spectator "watching — waiting for Bob — Ann, Bob (away)"; only what can
// be shown.
std::string statusLine(const StatusView& status);

// What a client shows while its connection is down.
inline constexpr const char* kReconnecting = "connection lost — reconnecting";

}  // namespace qmx::client
