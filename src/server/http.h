// One HTTP connection: the JSON API, the front page, the game's page and
// its files (docs/PROTOCOL.md, "HTTP"), and the upgrade of
// /api/games/ID/play to a player's WebSocket. routes.h judges each request;
// this side reads it within the limits, and answers.
#pragma once

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>
#include <string>

#include "server/games.h"
#include "server/limits.h"
#include "server/routes.h"
#include "server/tls.h"
#include "server/webfiles.h"

namespace qmx::server {

// What the HTTP side of a server needs.
struct Site {
  std::shared_ptr<Games> games;
  WebFiles web;
  LinkBase links;
  Limits limits;
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  HttpSession(AnyStream&& stream, Held held, std::shared_ptr<const Site> site);
  void start() { read(); }

 private:
  void read();
  void onHead(const boost::beast::error_code& error, size_t headBytes);
  void onRead(const boost::beast::error_code& error);
  void tooLarge();
  void route(Request request);
  void describe(const Request& request, const std::string& id, const std::string& token, std::optional<bool> spectate);
  void create(const Request& request, bool spectate);
  void replays(const Request& request);
  void file(const Request& request, const std::string& name);
  void respond(Response response);
  Response answer(const Request& request, boost::beast::http::status status, const char* type, std::string body);
  Response json(const Request& request, boost::beast::http::status status, std::string body);

  AnyStream stream_;
  Held held_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::shared_ptr<const Site> site_;
};

}  // namespace qmx::server
