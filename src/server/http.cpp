/*
 * Answers the HTTP requests of one connection, one after the other. Each request is read within a
 * size and time limit, routed by kind and answered, and the end of the write starts the next read
 * if the connection is kept alive. Every pending operation carries a shared pointer to the
 * session, which ends when none is left. Questions about one game hop to that game's strand and
 * back, and a request to play hands the stream over to a Player for good.
 */
#include "server/http.h"

#include <boost/asio/post.hpp>
#include <boost/beast/http.hpp>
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

// A request must come whole within this, its head and its body.
constexpr std::chrono::seconds kRequestWait{30};

std::string errorJson(const std::string& what) { return boost::json::serialize(boost::json::object{{"error", what}}); }

}  // namespace

HttpSession::HttpSession(AnyStream&& stream, Held held, std::shared_ptr<const Site> site)
    : stream_(std::move(stream)), held_(std::move(held)), site_(std::move(site)) {}

// A request is read in two steps, so that its head and its body together
// stay within the limit: the head, then the body in what is left.
void HttpSession::read() {
  // A parser serves one message only, so each request gets a new one. buffer_ stays, as it may
  // already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(static_cast<uint32_t>(site_->limits.requestBytes));
  parser_->body_limit(site_->limits.requestBytes);
  // Set once for both steps and not renewed in onHead(): a head that takes 25 seconds leaves 5 for
  // the body.
  stream_.tcp().expires_after(kRequestWait);
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](const beast::error_code& error, size_t head) { self->onHead(error, head); });
}

void HttpSession::onHead(const beast::error_code& error, size_t headBytes) {
  if (error) return onRead(error);
  // A body of a given length is judged at once, a chunked one as it comes.
  const size_t room = site_->limits.requestBytes - std::min(headBytes, site_->limits.requestBytes);
  // With a limit of 8192 bytes, a head of 1000 leaves room for 7192, so a stated length of 7193 is
  // refused without waiting for the body. A head at or over the limit leaves 0, where a plain
  // subtraction could wrap round. A body without a stated length counts as 0 here and meets the
  // limit set next.
  if (parser_->content_length().value_or(0) > room) return tooLarge();
  parser_->body_limit(room);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](const beast::error_code& error, size_t) { self->onRead(error); });
}

void HttpSession::onRead(const beast::error_code& error) {
  if (error == http::error::header_limit || error == http::error::body_limit || error == http::error::buffer_overflow) {
    return tooLarge();
  }
  // Other failures, such as a client that closed or ran out of time, get no answer. No new
  // operation is started, so the session ends.
  if (error) {
    beast::error_code ignored;
    stream_.tcp().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    return;
  }
  route(parser_->release());
}

void HttpSession::tooLarge() {
  logLine("a request refused: larger than " + std::to_string(site_->limits.requestBytes) + " bytes");
  // The request was not read whole, so an empty one stands in for it. The connection must close
  // after the answer, or the unread rest would be taken for the next request.
  Response response = json(Request(), http::status::payload_too_large, errorJson("request too large"));
  response.keep_alive(false);
  respond(std::move(response));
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
  // Cleared only after prepare_payload() has set the length, so that HEAD reports the size GET
  // would send.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

HttpSession::Response HttpSession::json(const Request& request, http::status status, std::string body) {
  return answer(request, status, "application/json", std::move(body));
}

void HttpSession::route(Request request) {
  const Route route = routeOf(request);
  constexpr const char* kText = "text/plain; charset=utf-8";
  constexpr const char* kHtml = "text/html; charset=utf-8";
  switch (route.kind) {
    case Route::Kind::Front:
      return respond(answer(request, http::status::ok, kHtml, kFrontPage));
    case Route::Kind::GamePage:
      // The page that plays; it reads its token from the link's fragment.
      if (site_->web.find("index.html")) return file(request, "index.html");
      return respond(answer(request, http::status::not_found, kHtml, kPageNotBuilt));
    case Route::Kind::File:
      return file(request, route.name);
    case Route::Kind::Create:
      return create(request, *route.spectate);
    case Route::Kind::Describe:
    case Route::Kind::Spectate:
      // Both kinds share one path: with route.spectate empty the game is only described, otherwise
      // the setting is changed first.
      return describe(request, route.game, route.token, route.spectate);
    case Route::Kind::Replays:
      return replays(request);
    case Route::Kind::Play: {
      // The stream moves to the player, so this session must neither read nor write again; hence
      // no respond() here.
      auto player =
          std::make_shared<Player>(std::move(stream_), std::move(held_), site_->games, route.game, site_->limits);
      player->start(std::move(request));
      return;
    }
    case Route::Kind::NotFound:
      return respond(json(request, http::status::not_found, route.body));
    case Route::Kind::BadRequest: {
      logLine("a request refused: " + route.why);
      Response refused = route.api ? json(request, http::status::bad_request, errorJson(route.why))
                                   : answer(request, http::status::bad_request, kText, route.why + "\n");
      refused.keep_alive(false);
      return respond(std::move(refused));
    }
    case Route::Kind::NotAllowed: {
      Response refused = route.api ? json(request, http::status::method_not_allowed, errorJson("method not allowed"))
                                   : answer(request, http::status::method_not_allowed, kText, "method not allowed\n");
      refused.set(http::field::allow, route.allow);
      return respond(std::move(refused));
    }
  }
}

void HttpSession::file(const Request& request, const std::string& name) {
  const std::optional<std::string> content = site_->web.read(name);
  if (!content) return respond(answer(request, http::status::not_found, "text/plain; charset=utf-8", "not found\n"));
  Response response = answer(request, http::status::ok, contentType(name), *content);
  // Replaces the no-store set by answer(): a browser may keep the file but must check with the
  // server before using it again.
  response.set(http::field::cache_control, "no-cache");
  respond(std::move(response));
}

void HttpSession::create(const Request& request, bool spectate) {
  std::string token;
  std::string why;
  std::shared_ptr<Game> game;
  Games::Refusal refusal = Games::Refusal::None;
  // An exception ends as a 500, with its text in the log only. A full server is told to the
  // client, as a 503 with the reason.
  try {
    game = site_->games->create(spectate, &token, &why, &refusal);
  } catch (const std::exception& e) {
    why = e.what();
  }
  if (refusal == Games::Refusal::Full) {
    logLine("a new game refused: " + why);
    return respond(json(request, http::status::service_unavailable, errorJson(why)));
  }
  if (!game) {
    logLine("a game could not be made: " + why);
    return respond(json(request, http::status::internal_server_error, errorJson("the game could not be made")));
  }
  // The token goes after the '#' of the link, a part that browsers do not send to the server.
  const boost::json::object body{
      {"game", game->id()}, {"creator", linkStart(request, site_->links, game->id()) + token}, {"token", token}};
  respond(json(request, http::status::created, boost::json::serialize(body)));
}

// A game that does not exist and a token that is wrong get the same answer
// after the same work. With `spectate` (PATCH), the creator lets spectators
// in or shuts them out.
void HttpSession::describe(const Request& request, const std::string& id, const std::string& token,
                           std::optional<bool> spectate) {
  // This pointer holds the game in memory until the answer is handed to respond(), as both lambdas
  // below carry it.
  std::shared_ptr<Game> game = isGameId(id) ? site_->games->find(id) : nullptr;
  if (!game) {
    matchNoGame(token);
    logLine("a request refused: no such game");
    return respond(json(request, http::status::not_found, kNoSuchGame));
  }
  // The game answers on its strand; the answer is written on ours.
  asio::post(game->strand(),
             [self = shared_from_this(), game, request, token, spectate, link = linkStart(request, site_->links, id)] {
               // Works on a copy of the request, since the caller's own may be gone by the time
               // the strand gets here.
               std::optional<std::string> described =
                   spectate ? game->setSpectating(token, *spectate, link) : game->describe(token, link);
               // Back to the stream's executor, since respond() starts a write on stream_, which
               // must not be used from two threads at once.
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
  // The records are read from disk within this call, and unwatchable games are passed over until
  // 20 are found or the finished ones looked at run out.
  for (const Record& record : site_->games->toWatch(kListed)) {
    boost::json::array players;
    for (const SeatName& seat : record.seats) players.push_back(boost::json::string(seat.name));
    games.push_back(
        boost::json::object{{"game", record.id},
                            {"replay", linkStart(request, site_->links, record.id) + std::string(net::kReplay)},
                            {"players", std::move(players)},
                            {"gameTurn", record.keyboard.gameTurn}});
  }
  respond(json(request, http::status::ok, boost::json::serialize(boost::json::object{{"games", std::move(games)}})));
}

void HttpSession::respond(Response response) {
  // async_write() keeps only a reference to the message, so the handler's copy of this pointer
  // keeps the response alive until it is written.
  auto held = std::make_shared<Response>(std::move(response));
  http::async_write(stream_, *held, [self = shared_from_this(), held](const beast::error_code& error, size_t) {
    if (error || !held->keep_alive()) {
      beast::error_code ignored;
      self->stream_.tcp().socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      return;
    }
    // The next request is read only once this answer is written, so answers leave in the order of
    // their requests.
    self->read();
  });
}

}  // namespace qmx::server
