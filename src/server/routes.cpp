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

Route notFound(std::string json) {
  Route route;
  route.body = std::move(json);
  route.api = true;
  return route;
}

Route with(Route::Kind kind, std::string_view text, bool api) {
  Route route;
  route.kind = kind;
  route.api = api;
  (kind == Route::Kind::File ? route.name : route.game) = std::string(text);
  return route;
}

// A new game takes no settings: its body is empty, or a JSON object.
bool plainCreateBody(const std::string& body) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return true;
  boost::system::error_code error;
  const boost::json::value value = boost::json::parse(body, error);
  return !error && value.is_object();
}

Route api(const Request& request, std::string_view target, bool reading) {
  constexpr std::string_view kGames = "/api/games/";
  if (target == "/api/games") {
    if (request.method() != http::verb::post) return notAllowed("POST", true);
    if (!plainCreateBody(request.body())) return bad("a new game's body is empty or a JSON object", true);
    return with(Route::Kind::Create, "", true);
  }
  if (!startsWith(target, kGames)) return notFound(errorJson("no such thing"));
  const std::string_view rest = target.substr(kGames.size());
  const size_t slash = rest.find('/');
  if (rest.empty()) return notFound(errorJson("no such thing"));
  if (slash == std::string_view::npos) {
    if (!reading) return notAllowed("GET, HEAD", true);
    Route route = with(Route::Kind::Describe, rest, true);
    const std::string_view authorization = request[http::field::authorization];
    if (startsWith(authorization, "Bearer ")) route.token = authorization.substr(7);
    return route;
  }
  if (rest.substr(slash) == "/play" && boost::beast::websocket::is_upgrade(request)) {
    return with(Route::Kind::Play, rest.substr(0, slash), true);
  }
  return notFound(kNoSuchGame);
}

}  // namespace

Route routeOf(const Request& request) {
  std::string_view target = request.target();
  target = target.substr(0, target.find('?'));
  if (!startsWith(target, "/")) return bad("a request's target is a path", startsWith(target, "/api/"));
  const http::verb method = request.method();
  const bool reading = method == http::verb::get || method == http::verb::head;
  if (startsWith(target, "/api/")) return api(request, target, reading);
  if (!reading) return notAllowed("GET, HEAD", false);
  if (target == "/") return with(Route::Kind::Front, "", false);
  if (startsWith(target, "/game/")) {
    const std::string_view name = target.substr(6);
    if (name.size() == net::kGameIdDigits && name.find_first_not_of("0123456789abcdef") == std::string_view::npos) {
      return with(Route::Kind::GamePage, name, false);
    }
    return with(Route::Kind::File, name, false);
  }
  return with(Route::Kind::File, target.substr(1), false);
}

std::string linkStart(const Request& request, const LinkBase& base, const std::string& id) {
  const std::string tail = "/game/" + id + "#";
  if (!base.publicUrl.empty()) return base.publicUrl + tail;
  const std::string_view forwarded = request["X-Forwarded-Proto"];
  const std::string scheme = base.tls || forwarded == "https" ? "https://" : "http://";
  const std::string host(request[http::field::host]);
  // Only a host that a client takes back in a link.
  const bool usable = !host.empty() && host.size() <= 255 && net::parseLink(scheme + host + "/new");
  return scheme + (usable ? host : base.address) + tail;
}

}  // namespace qmx::server
