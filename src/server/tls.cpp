/*
 * Builds the server's TLS context and turns accepted sockets into streams. load fills a new
 * context aside and swaps it in under the mutex once certificate and key both fit; secure takes
 * its own reference to the current one, so a reload affects later handshakes only. load must have
 * succeeded once before secure is given that Tls, because secure dereferences the context.
 */
#include "server/tls.h"

#include <openssl/ssl.h>

#include <chrono>

namespace qmx::server {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
using client::native::PlainStream;
using client::native::TlsStream;

namespace {

// As long as a client may take to open a connection and send its request.
constexpr std::chrono::seconds kHandshakeWait{30};

}  // namespace

bool Tls::load(std::string* why) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  boost::system::error_code error;
  // TLS 1.2 and later, no compression (it leaks what it compresses).
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                           ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::no_compression |
                           ssl::context::single_dh_use,
                       error);
  if (!error) context->use_certificate_chain_file(certificate_, error);
  if (error) {
    *why = "cannot use the certificate " + certificate_ + ": " + error.message();
    return false;
  }
  context->use_private_key_file(key_, ssl::context::pem, error);
  // A key can parse and still belong to another certificate; error is then unset, and the message
  // gives that reason instead.
  if (error || SSL_CTX_check_private_key(context->native_handle()) != 1) {
    *why = "cannot use the key " + key_ + (error ? ": " + error.message() : ": it is not the certificate's");
    return false;
  }
  std::lock_guard lock(mutex_);
  context_ = std::move(context);
  return true;
}

std::shared_ptr<ssl::context> Tls::context() const {
  std::lock_guard lock(mutex_);
  return context_;
}

void secure(asio::ip::tcp::socket socket, const Tls* tls, Held held, std::function<void(AnyStream, Held)> ready) {
  PlainStream tcp(std::move(socket));
  // Without TLS, ready runs inside this call, before secure returns.
  if (!tls) {
    ready(AnyStream(std::move(tcp)), std::move(held));
    return;
  }
  held.tls = tls->context();
  auto stream = std::make_shared<TlsStream>(std::move(tcp), *held.tls);
  beast::get_lowest_layer(*stream).expires_after(kHandshakeWait);
  // The handler co-owns the stream and the Held, so both outlive this call; when the handshake
  // fails, the handler's end releases them.
  auto shared = std::make_shared<Held>(std::move(held));
  stream->async_handshake(ssl::stream_base::server,
                          [stream, shared, ready = std::move(ready)](const boost::system::error_code& error) mutable {
                            if (error) return;
                            // The handshake's deadline would otherwise still be running on the
                            // stream that ready receives.
                            beast::get_lowest_layer(*stream).expires_never();
                            ready(AnyStream(std::move(*stream)), std::move(*shared));
                          });
}

}  // namespace qmx::server
