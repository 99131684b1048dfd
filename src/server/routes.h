// What an HTTP request asks of the server, judged from its method, target,
// headers and body alone, without a socket (and so fuzzed alone): which
// of the server's answers it gets, and the links the server gives in its
// answers. docs/PROTOCOL.md, "HTTP", lists the requests.
#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>
#include <string>

namespace qmx::server {

using Request = boost::beast::http::request<boost::beast::http::string_body>;

// The one answer to every way of not having a game: no such game, a wrong
// token, a token of another game.
inline constexpr const char* kNoSuchGame = R"({"error": "no such game"})";

struct Route {
  enum class Kind {
    Front,       // GET /: the front page
    GamePage,    // GET /game/ID: the page that plays
    File,        // GET of one of the page's files: `name`
    Create,      // POST /api/games, `spectate` from its body
    Describe,    // GET /api/games/ID: `game`, with `token` from Authorization
    Spectate,    // PATCH /api/games/ID: as Describe, and `spectate` from its body
    Replays,     // GET /api/replays: the games to watch again
    Play,        // the WebSocket of /api/games/ID/play: `game`
    NotFound,    // 404, `body` its JSON answer
    NotAllowed,  // 405, `allow` the methods that are
    BadRequest,  // 400, `why`
  };
  Kind kind = Kind::NotFound;
  std::string game;  // Describe, Play: as the path has it, checked by the game's lookup
  std::string name;  // File: as the path has it, checked by WebFiles
  std::string token;
  std::optional<bool> spectate;  // Create, Spectate: whether spectators may watch
  std::string body;              // NotFound
  std::string why;               // BadRequest
  const char* allow = "";
  bool api = false;  // the answer is JSON
};

Route routeOf(const Request& request);

// How the server's links begin.
struct LinkBase {
  std::string publicUrl;  // --public-url, without a final slash; empty: from the request
  bool tls = false;       // the server itself speaks TLS
  std::string address;    // HOST:PORT it listens on, when a request names no usable host
};

// "SCHEME://HOST/game/ID#", the start of the links of game `id` in an
// answer to `request`: the public URL when one is given, else the Host the
// request names (https when the server speaks TLS or a proxy says the
// client spoke it, X-Forwarded-Proto), if a client can take it as a link.
std::string linkStart(const Request& request, const LinkBase& base, const std::string& id);

}  // namespace qmx::server
