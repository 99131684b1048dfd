// The links of online play, as players pass them around: a seat's (or the
// spectators') link http(s)://HOST:PORT/game/ID#TOKEN, the link that
// watches a game that is over again, http(s)://HOST:PORT/game/ID#replay,
// and a server's http(s)://HOST:PORT/new, which makes a new game. Pure, so
// that every form is tested alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qmx::net {

inline constexpr size_t kGameIdDigits = 16;
inline constexpr size_t kTokenDigits = 32;
// The token of a link that watches a game that is over again.
inline constexpr std::string_view kReplay = "replay";

struct Link {
  bool secure = false;  // https: the server behind TLS, its WebSocket wss
  std::string host;     // a name or an address; an IPv6 address without its brackets
  uint16_t port = 80;   // 80 or 443 when the link names none
  std::string game;     // 16 hex digits; empty in a link that makes a new game
  std::string token;    // 32 hex digits, or kReplay; empty in a link that makes a new game

  bool makesNewGame() const { return game.empty(); }
  bool operator==(const Link&) const = default;
};

// The link these characters are, or nothing.
std::optional<Link> parseLink(std::string_view text);

// "HOST:PORT" as a request names the server (an IPv6 address in brackets).
std::string hostAndPort(const Link& link);

}  // namespace qmx::net
