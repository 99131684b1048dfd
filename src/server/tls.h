// TLS for the server's connections (--tls-cert, --tls-key): the context of
// the certificate chain and its key, made again on SIGHUP so that a renewed
// certificate is served without a restart, and the handshake of each
// connection. After it every connection is one stream type, TLS or not
// (the clients' AnyStream), for the HTTP and WebSocket code above it.
#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "client/native/anystream.h"
#include "server/limits.h"

namespace qmx::server {

using client::native::AnyStream;

// What a connection keeps for as long as it lives, from its HTTP session
// to the WebSocket it may become: its place in its address's count, and
// the TLS context its handshake used (a new one may be loaded meanwhile).
struct Held {
  AddressCount::Slot slot;
  std::shared_ptr<boost::asio::ssl::context> tls;
};

class Tls {
 public:
  Tls(std::string certificate, std::string key) : certificate_(std::move(certificate)), key_(std::move(key)) {}

  // Loads the files (again); false, with the reason, when they cannot be
  // used, and the context served stays the one loaded before.
  bool load(std::string* why);
  std::shared_ptr<boost::asio::ssl::context> context() const;

 private:
  std::string certificate_;
  std::string key_;
  mutable std::mutex mutex_;
  std::shared_ptr<boost::asio::ssl::context> context_;
};

// A connection accepted, made a stream: at once without TLS (`tls` null),
// else once its handshake is done. `ready` is not called for a connection
// whose handshake fails or takes too long; it is closed.
void secure(boost::asio::ip::tcp::socket socket, const Tls* tls, Held held,
            std::function<void(AnyStream stream, Held held)> ready);

}  // namespace qmx::server
