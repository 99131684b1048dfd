// A game server as the native programs reach it: over TCP, and for an
// https link over TLS with the server's certificate checked against those
// the system trusts, and a certificate file the player names (--trust).
#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "client/native/anystream.h"
#include "net/link.h"

namespace qmx::client::native {

// How long a connection, a handshake or an answer may take.
inline constexpr std::chrono::seconds kNetworkTimeout{15};

struct Server {
  net::Link link;
  std::shared_ptr<asio::ssl::context> tls;  // for an https link
};

// The server of the link, with the certificates to trust; nothing with
// `problem` saying why when the trusted file cannot be read.
std::optional<Server> serverOf(const net::Link& link, const std::string& trustFile, std::string* problem);

// A connection to the server: TCP, then for TLS its handshake, with the
// certificate checked for the link's host. Throws system_error.
asio::awaitable<AnyStream> connect(const Server& server);

}  // namespace qmx::client::native
