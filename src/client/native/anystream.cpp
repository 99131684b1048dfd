/*
 * Passes each operation on to the plain or TLS stream that the variant holds. Reads and writes
 * arrive with a type-erased handler, which onExecutor binds to the stream's executor before the
 * real stream starts the operation. Teardown depends on the role: a server uses the ending of the
 * stream beneath, a client just closes the socket.
 */
#include "client/native/anystream.h"

#include <boost/asio/append.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace qmx::client::native {

namespace {

// The handler bound to the stream's own executor, which the streams below
// post to: the type-erased handler's executor cannot be asked for that.
template <class Handler>
auto onExecutor(AnyStream::executor_type executor, Handler handler) {
  // The handler is moved out when called, so the wrapper is good for one call.
  return asio::bind_executor(
      std::move(executor), [handler = std::move(handler)](auto... results) mutable { std::move(handler)(results...); });
}

}  // namespace

AnyStream::executor_type AnyStream::get_executor() noexcept {
  return std::visit([](auto& stream) -> executor_type { return stream.get_executor(); }, stream_);
}

PlainStream& AnyStream::tcp() {
  return std::visit([](auto& stream) -> PlainStream& { return beast::get_lowest_layer(stream); }, stream_);
}

void AnyStream::readSome(asio::mutable_buffer buffer, IoHandler handler) {
  std::visit([&](auto& stream) { stream.async_read_some(buffer, onExecutor(get_executor(), std::move(handler))); },
             stream_);
}

void AnyStream::writeSome(asio::const_buffer buffer, IoHandler handler) {
  std::visit([&](auto& stream) { stream.async_write_some(buffer, onExecutor(get_executor(), std::move(handler))); },
             stream_);
}

void beast_close_socket(AnyStream& stream) {
  // A failed close is not reported, so a client's teardown gives success either way.
  boost::system::error_code ignored;
  stream.tcp().socket().close(ignored);
}

void teardown(beast::role_type, AnyStream& stream, boost::system::error_code& error) {
  error = {};
  beast_close_socket(stream);
}

void tearDown(beast::role_type role, AnyStream& stream,
              asio::any_completion_handler<void(boost::system::error_code)> handler) {
  if (role == beast::role_type::server) {
    std::visit(
        [&](auto& under) {
          using beast::websocket::async_teardown;
          // Called unqualified, so that argument lookup finds the overload for the TLS or plain
          // stream.
          async_teardown(role, under, onExecutor(stream.get_executor(), std::move(handler)));
        },
        stream.stream_);
    return;
  }
  beast_close_socket(stream);
  // Posted, so that the handler does not run inside this call; the appended empty error code tells
  // it of success.
  asio::post(stream.get_executor(),
             asio::append(onExecutor(stream.get_executor(), std::move(handler)), boost::system::error_code()));
}

}  // namespace qmx::client::native
