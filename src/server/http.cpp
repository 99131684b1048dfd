#include "server/http.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <chrono>

#include "server/front_page.h"
#include "server/log.h"
#include "server/player.h"
#include "server/tokens.h"

namespace qmx::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// A request is its headers and, for the API, a small body at most.
constexpr size_t kMaxHeaders = 8192;
constexpr size_t kMaxBody = 4096;
constexpr std::chrono::seconds kRequestWait{30};

constexpr const char* kNoSuchGame = R"({"error": "no such game"})";

std::string errorJson(const std::string& what) { return boost::json::serialize(boost::json::object{{"error", what}}); }

// The `spectate` of a request's JSON body ({"spectate": false}); `absent`
// for an empty body, nothing when the body is anything else.
std::optional<bool> spectateIn(const std::string& body, std::optional<bool> absent) {
  if (body.empty()) return absent;
  boost::system::error_code error;
  const boost::json::value value = boost::json::parse(body, error);
  const boost::json::object* object = error ? nullptr : value.if_object();
  const boost::json::value* spectate = object ? object->if_contains("spectate") : nullptr;
  if (!object || object->size() != (spectate ? 1 : 0) || (spectate && !spectate->is_bool())) return std::nullopt;
  return spectate ? std::optional<bool>(spectate->get_bool()) : absent;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// A Host header fit to go into a link: a name or address and a port.
bool plainHost(std::string_view host) {
  if (host.empty() || host.size() > 255) return false;
  for (char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '-' || c == ':' || c == '[' || c == ']' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

HttpSession::HttpSession(asio::ip::tcp::socket&& socket, std::shared_ptr<const Site> site)
    : stream_(std::move(socket)), site_(std::move(site)) {}

void HttpSession::read() {
  parser_.emplace();
  parser_->header_limit(kMaxHeaders);
  parser_->body_limit(kMaxBody);
  stream_.expires_after(kRequestWait);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](const beast::error_code& error, size_t) { self->onRead(error); });
}

void HttpSession::onRead(const beast::error_code& error) {
  if (error == http::error::header_limit || error == http::error::body_limit || error == http::error::buffer_overflow) {
    Request request;
    Response response = json(request, http::status::payload_too_large, errorJson("request too large"));
    response.keep_alive(false);
    respond(std::move(response));
    return;
  }
  if (error) {
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    return;
  }
  route(parser_->release());
}

HttpSession::Response HttpSession::answer(const Request& request, http::status status, const char* type,
                                          std::string body) {
  Response response{status, request.version() ? request.version() : 11};
  response.set(http::field::server, "quelmordanix-server");
  response.set(http::field::content_type, type);
  response.set(http::field::cache_control, "no-store");
  response.set("X-Content-Type-Options", "nosniff");
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

HttpSession::Response HttpSession::json(const Request& request, http::status status, std::string body) {
  return answer(request, status, "application/json", std::move(body));
}

std::string HttpSession::linkStart(const Request& request, const std::string& id) const {
  const std::string_view host = request[http::field::host];
  return "http://" + (plainHost(host) ? std::string(host) : site_->address) + "/game/" + id + "#";
}

void HttpSession::route(Request request) {
  std::string_view target = request.target();
  target = target.substr(0, target.find('?'));
  const http::verb method = request.method();
  const bool reading = method == http::verb::get || method == http::verb::head;

  if (startsWith(target, "/api/")) {
    constexpr std::string_view kGames = "/api/games/";
    const std::string_view rest = startsWith(target, kGames) ? target.substr(kGames.size()) : std::string_view();
    const size_t slash = rest.find('/');
    if (target == "/api/games") {
      if (method == http::verb::post) return create(request);
    } else if (target == "/api/replays") {
      if (reading) return replays(request);
    } else if (!rest.empty() && slash != std::string_view::npos && rest.substr(slash) == "/play" &&
               beast::websocket::is_upgrade(request)) {
      auto player = std::make_shared<Player>(std::move(stream_), site_->games, std::string(rest.substr(0, slash)));
      player->start(std::move(request));
      return;
    } else if (!rest.empty() && slash == std::string_view::npos) {
      if (reading || method == http::verb::patch) return describe(request, std::string(rest));
    } else {
      return respond(json(request, http::status::not_found, rest.empty() ? errorJson("no such thing") : kNoSuchGame));
    }
    Response refused = json(request, http::status::method_not_allowed, errorJson("method not allowed"));
    refused.set(http::field::allow, target == "/api/games"     ? "POST"
                                    : target == "/api/replays" ? "GET, HEAD"
                                                               : "GET, HEAD, PATCH");
    return respond(std::move(refused));
  }

  if (!reading) {
    Response refused =
        answer(request, http::status::method_not_allowed, "text/plain; charset=utf-8", "method not allowed\n");
    refused.set(http::field::allow, "GET, HEAD");
    return respond(std::move(refused));
  }
  if (target == "/") return respond(answer(request, http::status::ok, "text/html; charset=utf-8", kFrontPage));
  if (startsWith(target, "/game/")) {
    const std::string_view name = target.substr(6);
    if (isGameId(name)) {
      // The page that plays; it reads its token from the link's fragment.
      if (site_->web.find("index.html")) return file(request, "index.html");
      return respond(answer(request, http::status::not_found, "text/html; charset=utf-8", kPageNotBuilt));
    }
    return file(request, std::string(name));
  }
  file(request, std::string(target.substr(1)));
}

void HttpSession::file(const Request& request, const std::string& name) {
  const std::optional<std::string> content = site_->web.read(name);
  if (!content) return respond(answer(request, http::status::not_found, "text/plain; charset=utf-8", "not found\n"));
  Response response = answer(request, http::status::ok, contentType(name), *content);
  response.set(http::field::cache_control, "no-cache");
  respond(std::move(response));
}

void HttpSession::create(const Request& request) {
  const std::optional<bool> spectate = spectateIn(request.body(), true);
  if (!spectate) {
    return respond(json(request, http::status::bad_request, errorJson("the body is {\"spectate\": true or false}")));
  }
  std::string token;
  std::string why;
  std::shared_ptr<Game> game;
  try {
    game = site_->games->create(*spectate, &token, &why);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (!game) {
    logLine("a game could not be made: " + why);
    return respond(json(request, http::status::internal_server_error, errorJson("the game could not be made")));
  }
  const boost::json::object body{
      {"game", game->id()}, {"creator", linkStart(request, game->id()) + token}, {"token", token}};
  respond(json(request, http::status::created, boost::json::serialize(body)));
}

void HttpSession::describe(const Request& request, const std::string& id) {
  std::string token;
  const std::string_view authorization = request[http::field::authorization];
  if (startsWith(authorization, "Bearer ")) token = authorization.substr(7);
  std::shared_ptr<Game> game = isGameId(id) ? site_->games->find(id) : nullptr;
  if (!game) {
    logLine("a request refused: no such game");
    return respond(json(request, http::status::not_found, kNoSuchGame));
  }
  // PATCH {"spectate": BOOL} with the creator's token lets spectators in or
  // shuts them out.
  std::optional<bool> spectate;
  if (request.method() == http::verb::patch) {
    spectate = spectateIn(request.body(), std::nullopt);
    if (!spectate)
      return respond(json(request, http::status::bad_request, errorJson("the body is {\"spectate\": true or false}")));
  }
  // The game answers on its strand; the answer is written on ours.
  asio::post(game->strand(),
             [self = shared_from_this(), game, request, token, spectate, link = linkStart(request, id)] {
               std::optional<std::string> described =
                   spectate ? game->setSpectating(token, *spectate, link) : game->describe(token, link);
               asio::post(self->stream_.get_executor(), [self, game, request, described = std::move(described)] {
                 if (!described) {
                   logLine("game " + game->id() + ": a request refused: a wrong token");
                   return self->respond(self->json(request, http::status::not_found, kNoSuchGame));
                 }
                 self->respond(self->json(request, http::status::ok, *described));
               });
             });
}

// The games that ended lately and may be watched again, for the front page.
void HttpSession::replays(const Request& request) {
  constexpr size_t kListed = 20;
  boost::json::array games;
  for (const Record& record : site_->games->toWatch(kListed)) {
    boost::json::array players;
    for (const SeatName& seat : record.seats) players.push_back(boost::json::string(seat.name));
    games.push_back(boost::json::object{{"game", record.id},
                                        {"replay", linkStart(request, record.id) + std::string(net::kReplay)},
                                        {"players", std::move(players)},
                                        {"gameTurn", record.keyboard.gameTurn}});
  }
  respond(json(request, http::status::ok, boost::json::serialize(boost::json::object{{"games", std::move(games)}})));
}

void HttpSession::respond(Response response) {
  auto held = std::make_shared<Response>(std::move(response));
  http::async_write(stream_, *held, [self = shared_from_this(), held](const beast::error_code& error, size_t) {
    if (error || !held->keep_alive()) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      return;
    }
    self->read();
  });
}

}  // namespace qmx::server
