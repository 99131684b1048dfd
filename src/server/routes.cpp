/*
 * Sorts a request into a Route and builds the beginning of a game's links. routeOf drops the query
 * and splits on the path: what is under /api/ goes to api(), the rest is a page or a file.
 * Refusals are Routes too, so a caller handles one kind of result. Game numbers and tokens are
 * copied out as the client wrote them, and whether such a game exists is not decided here.
 */
#include "server/routes.h"

#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "net/link.h"

namespace qmx::server {

namespace http = boost::beast::http;

namespace {

std::string errorJson(const std::string& what) { return boost::json::serialize(boost::json::object{{"error", what}}); }

// substr stops at the end of the text, so a text shorter than `start` compares unequal.
bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

Route bad(std::string why, bool api) {
  Route route;
  route.kind = Route::Kind::BadRequest;
  route.why = std::move(why);
  route.api = api;
  return route;
}

Route notAllowed(const char* allow, bool api) {
  Route route;
  route.kind = Route::Kind::NotAllowed;
  route.allow = allow;
  route.api = api;
  return route;
}

// The kind stays at its default, NotFound.
Route notFound(std::string json) {
  Route route;
  route.body = std::move(json);
  route.api = true;
  return route;
}

// The text is a file's name for File and a game's number for the other kinds; those that have
// neither pass an empty one.
Route with(Route::Kind kind, std::string_view text, bool api) {
  Route route;
  route.kind = kind;
  route.api = api;
  (kind == Route::Kind::File ? route.name : route.game) = std::string(text);
  return route;
}

// The `spectate` of a body that is {"spectate": BOOL}, or `absent` for an
// empty body or object; nothing for any other body.
std::optional<bool> spectateIn(const std::string& body, std::optional<bool> absent) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return absent;
  boost::system::error_code error;
  const boost::json::value value = boost::json::parse(body, error);
  const boost::json::object* object = error ? nullptr : value.if_object();
  const boost::json::value* spectate = object ? object->if_contains("spectate") : nullptr;
  // The size test refuses unknown members: {"spectate": true, "x": 1} has two where one is
  // allowed, and {"x": 1} has one where none is. An empty object passes and gives `absent`, which
  // for a PATCH is nothing and so a refusal as well.
  if (!object || object->size() != (spectate ? 1 : 0) || (spectate && !spectate->is_bool())) return std::nullopt;
  return spectate ? std::optional<bool>(spectate->get_bool()) : absent;
}

Route api(const Request& request, std::string_view target, bool reading) {
  constexpr std::string_view kGames = "/api/games/";
  if (target == "/api/games") {
    if (request.method() != http::verb::post) return notAllowed("POST", true);
    Route route = with(Route::Kind::Create, "", true);
    // A new game may be watched unless its body says otherwise.
    route.spectate = spectateIn(request.body(), true);
    if (!route.spectate) {
      return bad("a new game's body is empty or the JSON object {\"spectate\": true or false}", true);
    }
    return route;
  }
  if (target == "/api/replays") {
    if (!reading) return notAllowed("GET, HEAD", true);
    return with(Route::Kind::Replays, "", true);
  }
  if (!startsWith(target, kGames)) return notFound(errorJson("no such thing"));
  const std::string_view rest = target.substr(kGames.size());
  // For "/api/games/ab12/play" the rest is "ab12/play" and the slash is at 4: the number is what
  // stands before it, the action what follows. Without a slash the request is for the game itself.
  const size_t slash = rest.find('/');
  if (rest.empty()) return notFound(errorJson("no such thing"));
  if (slash == std::string_view::npos) {
    const bool patch = request.method() == http::verb::patch;
    if (!reading && !patch) return notAllowed("GET, HEAD, PATCH", true);
    Route route = with(patch ? Route::Kind::Spectate : Route::Kind::Describe, rest, true);
    // Judged before the game is looked for: the answer tells nothing of it.
    if (patch) {
      route.spectate = spectateIn(request.body(), std::nullopt);
      if (!route.spectate) return bad("the body is the JSON object {\"spectate\": true or false}", true);
    }
    const std::string_view authorization = request[http::field::authorization];
    // 7 is the length of "Bearer ". With another scheme, or no header, the token stays empty.
    if (startsWith(authorization, "Bearer ")) route.token = authorization.substr(7);
    return route;
  }
  // The match is exact, so "/play/" is not found, and neither is "/play" without a WebSocket
  // upgrade; both get the answer given for an unknown game.
  if (rest.substr(slash) == "/play" && boost::beast::websocket::is_upgrade(request)) {
    return with(Route::Kind::Play, rest.substr(0, slash), true);
  }
  return notFound(kNoSuchGame);
}

}  // namespace

Route routeOf(const Request& request) {
  std::string_view target = request.target();
  // Without a '?' find gives npos, and substr keeps the whole target.
  target = target.substr(0, target.find('?'));
  if (!startsWith(target, "/")) return bad("a request's target is a path", startsWith(target, "/api/"));
  const http::verb method = request.method();
  const bool reading = method == http::verb::get || method == http::verb::head;
  if (startsWith(target, "/api/")) return api(request, target, reading);
  if (!reading) return notAllowed("GET, HEAD", false);
  if (target == "/") return with(Route::Kind::Front, "", false);
  if (startsWith(target, "/game/")) {
    const std::string_view name = target.substr(6);
    // Only the exact length in lowercase hex digits is a game's page. Other names under /game/ are
    // files, so "/game/a.js" and "/a.js" both ask for "a.js", and a page at /game/ID can name its
    // files relative to itself.
    if (name.size() == net::kGameIdDigits && name.find_first_not_of("0123456789abcdef") == std::string_view::npos) {
      return with(Route::Kind::GamePage, name, false);
    }
    return with(Route::Kind::File, name, false);
  }
  return with(Route::Kind::File, target.substr(1), false);
}

std::string linkStart(const Request& request, const LinkBase& base, const std::string& id) {
  const std::string tail = "/game/" + id + "#";
  // A configured public URL wins over whatever the request's headers say.
  if (!base.publicUrl.empty()) return base.publicUrl + tail;
  const std::string_view forwarded = request["X-Forwarded-Proto"];
  // Either is enough for https: the server's own TLS, or a proxy's header when the server itself
  // speaks plain HTTP.
  const std::string scheme = base.tls || forwarded == "https" ? "https://" : "http://";
  const std::string host(request[http::field::host]);
  // Only a host that a client takes back in a link.
  const bool usable = !host.empty() && host.size() <= 255 && net::parseLink(scheme + host + "/new");
  // Only the host falls back to the listening address, as when the Host header is missing or over
  // 255 characters; the scheme stays as worked out above.
  return scheme + (usable ? host : base.address) + tail;
}

}  // namespace qmx::server
