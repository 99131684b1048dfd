// Any bytes as a player sends them to the game server, taken the way the
// server takes them, without a socket: the messages of one connection
// (server/client_frame.h) and one HTTP request (server/routes.h, read as
// the server reads it, its files looked up in a folder of the page's
// files). The fuzz targets and the regression tests both come through here.
//
// Whatever comes, the server must answer as it says: a message taken is
// exactly one frame of a kind a client sends, join first and once; a
// refusal is a close reason that fits a close frame; a request's route
// names no file outside the page's folder, a new game (or a change of who
// may watch one) only for an empty body or a JSON object with `spectate`
// alone, and every link it makes is one a client takes back. No other ending, and under the sanitizers no read or write
// out of bounds.
#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/json/parse.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

#include "net/link.h"
#include "server/client_frame.h"
#include "server/routes.h"
#include "server/webfiles.h"

namespace qmx::fuzzing {

// The messages of one connection: each a flag byte (bit 0: binary) and a
// u16 count, then that many bytes, until the input ends or the server
// closes the connection.
inline std::string takeClientMessages(const uint8_t* data, std::size_t size) {
  bool joined = false;
  std::size_t at = 0;
  while (at + 3 <= size) {
    const bool binary = (data[at] & 1) != 0;
    const std::size_t count = std::min<std::size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
    const uint8_t* message = data + at + 3;
    at += 3 + count;
    const server::ClientMessage taken = server::takeClientMessage(message, count, binary, joined);
    if (!taken.frame) {
      if (taken.refusal.empty() || taken.refusal.size() > 123) return "a refusal that is no close reason";
      for (char c : taken.refusal) {
        if (c < 0x20 || c > 0x7E) return "a refusal that is no close reason";
      }
      return "";  // the connection is closed
    }
    if (!binary) return "a text message taken";
    if (net::encode(*taken.frame) != std::vector<uint8_t>(message, message + count)) {
      return "a message taken that is not exactly its frame";
    }
    const net::Kind kind = net::kindOf(*taken.frame);
    if ((kind == net::Kind::Join) == joined) return "a join out of its place";
    if (kind != net::Kind::Join && kind != net::Kind::Key && kind != net::Kind::Break) {
      return "a frame taken that a client does not send";
    }
    joined = true;
  }
  return "";
}

// One request, read with the server's limits (8 KiB), and its route.
// `webRoot` is the real path of the folder `web` serves.
inline std::string takeRequest(const uint8_t* data, std::size_t size, const server::WebFiles& web,
                               const std::string& webRoot) {
  namespace http = boost::beast::http;
  http::request_parser<http::string_body> parser;
  parser.header_limit(8192);
  parser.body_limit(8192);
  parser.eager(true);
  boost::system::error_code error;
  parser.put(boost::asio::buffer(data, size), error);
  if (!error && !parser.is_done()) parser.put_eof(error);
  if (error || !parser.is_done()) return "";  // refused before any route
  const server::Request& request = parser.get();
  const server::Route route = server::routeOf(request);

  switch (route.kind) {
    case server::Route::Kind::File:
      if (const std::optional<std::string> found = web.find(route.name)) {
        if (found->compare(0, webRoot.size() + 1, webRoot + "/") != 0) return "a file outside the folder: " + *found;
      }
      break;
    case server::Route::Kind::Create:
    case server::Route::Kind::Spectate: {
      if (!route.spectate) return "no word on whether spectators may watch";
      const std::string& body = request.body();
      if (body.find_first_not_of(" \t\r\n") != std::string::npos) {
        boost::system::error_code bad;
        const boost::json::value value = boost::json::parse(body, bad);
        const boost::json::object* object = bad ? nullptr : value.if_object();
        if (!object || object->size() > 1) return "a body that says more than whether spectators may watch";
      }
      if (route.kind == server::Route::Kind::Create) break;
      [[fallthrough]];
    }
    case server::Route::Kind::Describe:
    case server::Route::Kind::Play:
      if (route.game.empty() || route.game.find('/') != std::string::npos) return "a game number with a slash";
      break;
    case server::Route::Kind::BadRequest:
      if (route.why.empty()) return "a bad request without a reason";
      break;
    default:
      break;
  }

  // The links of the answer, behind every kind of front.
  const std::string game = "3f9c0d2a7b1e4c55";
  const std::string token = "0123456789abcdef0123456789abcdef";
  for (const server::LinkBase& base :
       {server::LinkBase{"", false, "127.0.0.1:8080"}, server::LinkBase{"", true, "[::1]:8443"},
        server::LinkBase{"https://games.example.org", false, "127.0.0.1:8080"}}) {
    for (const std::string& opens : {token, std::string(net::kReplay)}) {
      const std::string link = server::linkStart(request, base, game) + opens;
      const std::optional<net::Link> parsed = net::parseLink(link);
      if (!parsed || parsed->game != game || parsed->token != opens) return "a link no client takes: " + link;
      if (base.tls && !parsed->secure) return "an http link from a TLS server: " + link;
      if (!base.publicUrl.empty() && link.compare(0, base.publicUrl.size(), base.publicUrl) != 0) {
        return "a link that is not the public address: " + link;
      }
    }
  }
  return "";
}

}  // namespace qmx::fuzzing
