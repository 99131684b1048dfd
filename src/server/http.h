// One HTTP connection: the JSON API, the front page, the game's page and
// its files (docs/PROTOCOL.md, "HTTP"), and the upgrade of
// /api/games/ID/play to a player's WebSocket.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <memory>
#include <optional>
#include <string>

#include "server/games.h"
#include "server/webfiles.h"

namespace qmx::server {

// What the HTTP side of a server needs.
struct Site {
  std::shared_ptr<Games> games;
  WebFiles web;
  std::string address;  // HOST:PORT the server listens on, for links when a request names no host
};

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  HttpSession(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<const Site> site);
  void start() { read(); }

 private:
  void read();
  void onRead(const boost::beast::error_code& error);
  void route(Request request);
  void describe(const Request& request, const std::string& id);
  void create(const Request& request);
  void replays(const Request& request);
  void file(const Request& request, const std::string& name);
  void respond(Response response);
  Response answer(const Request& request, boost::beast::http::status status, const char* type, std::string body);
  Response json(const Request& request, boost::beast::http::status status, std::string body);
  std::string linkStart(const Request& request, const std::string& id) const;

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::shared_ptr<const Site> site_;
};

}  // namespace qmx::server
