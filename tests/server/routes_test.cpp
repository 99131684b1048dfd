// Which answer each request gets, from its method, target, headers and
// body; and the links in the answers, as players must be able to use them
// (behind TLS, behind a proxy, with a public address given).
#include "server/routes.h"

#include <gtest/gtest.h>

#include <boost/beast/http/field.hpp>

namespace qmx::server {
namespace {

namespace http = boost::beast::http;
using Kind = Route::Kind;

const std::string kGame = "3f9c0d2a7b1e4c55";

Request request(http::verb method, const std::string& target, std::string body = "") {
  Request r{method, target, 11};
  r.body() = std::move(body);
  return r;
}

Request upgrade(const std::string& target) {
  Request r = request(http::verb::get, target);
  r.set(http::field::connection, "Upgrade");
  r.set(http::field::upgrade, "websocket");
  r.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  r.set(http::field::sec_websocket_version, "13");
  return r;
}

TEST(Routes, EachRequestItsAnswer) {
  const struct {
    Request request;
    Kind kind;
    std::string game;
    std::string name;
  } cases[] = {
      {request(http::verb::get, "/"), Kind::Front, "", ""},
      {request(http::verb::head, "/?x=1"), Kind::Front, "", ""},
      {request(http::verb::get, "/game/" + kGame), Kind::GamePage, kGame, ""},
      {request(http::verb::get, "/game/quelmordanix.js"), Kind::File, "", "quelmordanix.js"},
      {request(http::verb::get, "/game/" + kGame + "0"), Kind::File, "", kGame + "0"},
      {request(http::verb::get, "/quelmordanix.wasm"), Kind::File, "", "quelmordanix.wasm"},
      {request(http::verb::post, "/api/games"), Kind::Create, "", ""},
      {request(http::verb::post, "/api/games", "{}"), Kind::Create, "", ""},
      {request(http::verb::post, "/api/games", " {\"spectate\": true}\r\n"), Kind::Create, "", ""},
      {request(http::verb::post, "/api/games", "{\"spectate\": 1}"), Kind::BadRequest, "", ""},
      {request(http::verb::post, "/api/games", "{\"spectate\": true, \"x\": 1}"), Kind::BadRequest, "", ""},
      {request(http::verb::post, "/api/games", "[]"), Kind::BadRequest, "", ""},
      {request(http::verb::post, "/api/games", "{\"a\":"), Kind::BadRequest, "", ""},
      {request(http::verb::post, "/api/games", std::string("\0", 1)), Kind::BadRequest, "", ""},
      {request(http::verb::get, "/api/games"), Kind::NotAllowed, "", ""},
      {request(http::verb::delete_, "/api/games/" + kGame), Kind::NotAllowed, "", ""},
      {request(http::verb::put, "/index.html"), Kind::NotAllowed, "", ""},
      {request(http::verb::get, "/api/games/" + kGame), Kind::Describe, kGame, ""},
      {request(http::verb::patch, "/api/games/" + kGame, "{\"spectate\": false}"), Kind::Spectate, kGame, ""},
      {request(http::verb::patch, "/api/games/" + kGame), Kind::BadRequest, "", ""},
      {request(http::verb::patch, "/api/games/" + kGame, "{}"), Kind::BadRequest, "", ""},
      {request(http::verb::get, "/api/replays"), Kind::Replays, "", ""},
      {request(http::verb::post, "/api/replays"), Kind::NotAllowed, "", ""},
      {request(http::verb::get, "/api/games/../games"), Kind::NotFound, "", ""},
      {request(http::verb::get, "/api/games/"), Kind::NotFound, "", ""},
      {request(http::verb::get, "/api/other"), Kind::NotFound, "", ""},
      {request(http::verb::get, "/api/games/" + kGame + "/play"), Kind::NotFound, "", ""},  // no upgrade
      {upgrade("/api/games/" + kGame + "/play"), Kind::Play, kGame, ""},
      {upgrade("/api/games/" + kGame + "/play/more"), Kind::NotFound, "", ""},
      {request(http::verb::get, "*"), Kind::BadRequest, "", ""},
      {request(http::verb::get, "http://example.org/api/games"), Kind::BadRequest, "", ""},
  };
  for (const auto& c : cases) {
    const Route route = routeOf(c.request);
    const std::string what = std::string(c.request.method_string()) + " " + std::string(c.request.target());
    EXPECT_EQ(route.kind, c.kind) << what;
    EXPECT_EQ(route.game, c.game) << what;
    EXPECT_EQ(route.name, c.name) << what;
  }
  EXPECT_EQ(routeOf(request(http::verb::get, "/api/games/" + kGame + "/x")).body, kNoSuchGame);
  EXPECT_STREQ(routeOf(request(http::verb::get, "/api/games")).allow, "POST");
  EXPECT_STREQ(routeOf(request(http::verb::put, "/api/games/" + kGame)).allow, "GET, HEAD, PATCH");
  // Whether spectators may watch: a new game's, by default yes; a PATCH's.
  EXPECT_EQ(routeOf(request(http::verb::post, "/api/games")).spectate, true);
  EXPECT_EQ(routeOf(request(http::verb::post, "/api/games", "{\"spectate\": false}")).spectate, false);
  EXPECT_EQ(routeOf(request(http::verb::patch, "/api/games/" + kGame, "{\"spectate\": true}")).spectate, true);
}

TEST(Routes, TheTokenComesFromTheAuthorization) {
  Request r = request(http::verb::get, "/api/games/" + kGame);
  r.set(http::field::authorization, "Bearer 0123456789abcdef0123456789abcdef");
  EXPECT_EQ(routeOf(r).token, "0123456789abcdef0123456789abcdef");
  r.set(http::field::authorization, "Basic 0123456789abcdef0123456789abcdef");
  EXPECT_EQ(routeOf(r).token, "");
}

TEST(Routes, LinksAreWhatPlayersReachTheServerAt) {
  const LinkBase plain{"", false, "127.0.0.1:8080"};
  const LinkBase tls{"", true, "127.0.0.1:8443"};
  const LinkBase published{"https://games.example.org", false, "127.0.0.1:8080"};
  const struct {
    const LinkBase& base;
    const char* host;
    const char* proto;
    std::string start;
  } cases[] = {
      {plain, "games.example:8080", "", "http://games.example:8080"},
      {plain, "", "", "http://127.0.0.1:8080"},
      // A host that a client could not take back in a link is not used.
      {plain, "evil.example/x#", "", "http://127.0.0.1:8080"},
      {plain, "a b", "", "http://127.0.0.1:8080"},
      {plain, "[::1", "", "http://127.0.0.1:8080"},
      {plain, "[::1]:8080", "", "http://[::1]:8080"},
      {tls, "games.example", "", "https://games.example"},
      {tls, "games.example", "http", "https://games.example"},
      // Behind a proxy that speaks TLS to the players.
      {plain, "games.example", "https", "https://games.example"},
      {plain, "games.example", "gopher", "http://games.example"},
      // A public address given: whatever the request says.
      {published, "evil.example", "http", "https://games.example.org"},
  };
  for (const auto& c : cases) {
    Request r = request(http::verb::post, "/api/games");
    if (*c.host) r.set(http::field::host, c.host);
    if (*c.proto) r.set("X-Forwarded-Proto", c.proto);
    EXPECT_EQ(linkStart(r, c.base, kGame), c.start + "/game/" + kGame + "#") << c.host << " " << c.proto;
  }
}

}  // namespace
}  // namespace qmx::server
