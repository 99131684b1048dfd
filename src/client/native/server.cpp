#include "client/native/server.h"

#include <openssl/ssl.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace qmx::client::native {

std::optional<Server> serverOf(const net::Link& link, const std::string& trustFile, std::string* problem) {
  Server server{link, nullptr};
  if (!link.secure) return server;
  server.tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
  boost::system::error_code error;
  server.tls->set_default_verify_paths(error);
  if (!trustFile.empty()) {
    server.tls->load_verify_file(trustFile, error);
    if (error) {
      *problem = "cannot read the certificate in " + trustFile + ": " + error.message();
      return std::nullopt;
    }
  }
  return server;
}

asio::awaitable<AnyStream> connect(const Server& server) {
  const net::Link& link = server.link;
  const auto executor = co_await asio::this_coro::executor;
  asio::ip::tcp::resolver resolver(executor);
  const auto addresses = co_await resolver.async_resolve(link.host, std::to_string(link.port), asio::use_awaitable);
  PlainStream tcp(executor);
  tcp.expires_after(kNetworkTimeout);
  co_await tcp.async_connect(addresses, asio::use_awaitable);
  tcp.expires_never();
  // A key goes out at once, never held back until the message before it
  // is acknowledged: a WebSocket message may take two writes (its head,
  // then its body).
  boost::system::error_code ignored;
  tcp.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
  if (!server.tls) co_return AnyStream(std::move(tcp));

  TlsStream tls(std::move(tcp), *server.tls);
  // The server's name goes in the handshake, for a server of several names.
  boost::system::error_code notAnAddress;
  asio::ip::make_address(link.host, notAnAddress);
  if (notAnAddress) SSL_set_tlsext_host_name(tls.native_handle(), link.host.c_str());
  tls.set_verify_mode(asio::ssl::verify_peer);
  tls.set_verify_callback(asio::ssl::host_name_verification(link.host));
  beast::get_lowest_layer(tls).expires_after(kNetworkTimeout);
  co_await tls.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
  beast::get_lowest_layer(tls).expires_never();
  co_return AnyStream(std::move(tls));
}

}  // namespace qmx::client::native
