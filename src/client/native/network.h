// What the native programs ask of the network: the game server's JSON API
// and the WebSocket that plays. It lives in a module of its own,
// quelmordanix-net.so (network.cpp), with Boost.Asio, Beast and OpenSSL,
// which the programs load only when a player joins a game or asks for its
// links (loader.cpp): a player who plays at his own keyboard carries none
// of them.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "client/connection.h"
#include "net/link.h"

namespace qmx::client::native {

struct HttpAnswer {
  int status = 0;
  std::string body;
};

// The connection that plays, as the client loop and the commands see it.
class NetConnection : public Connection {
 public:
  // Connects, joins and waits for the server's first word. Nothing once a
  // frame has come (it waits in the queue); else the event that ended the
  // attempt: the server's close, or Lost with the reason no connection was
  // made. Called once.
  virtual std::optional<NetEvent> start() = 0;
  // What wakes the loop when something arrives (from another thread).
  virtual void setWaker(std::function<void()> wake) = 0;
  // Drops the connection and ends its thread. The program is leaving.
  virtual void stop() = 0;
};

class Network {
 public:
  virtual ~Network() = default;
  // The server of the link, reached over TLS for an https link with the
  // certificates the system trusts and those in trustFile ("" for none).
  // One request and its answer, or why there is none; `bearer` is a token
  // for the Authorization header, or "".
  virtual std::variant<HttpAnswer, std::string> request(const net::Link& link, const std::string& trustFile, bool post,
                                                        const std::string& target, const std::string& bearer) = 0;
  // The connection that plays the link's game, not started yet; or why
  // there can be none.
  virtual std::variant<std::unique_ptr<NetConnection>, std::string> connection(const net::Link& link,
                                                                               const std::string& trustFile) = 0;
};

// The network, from the module; nothing with `problem` saying why.
std::unique_ptr<Network> openNetwork(std::string* problem);

}  // namespace qmx::client::native
