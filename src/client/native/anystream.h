// One stream type for TCP and for TLS over TCP, which Beast's WebSocket and
// HTTP take as their next layer. Their operations take long to compile, and
// are made once this way, not once for each kind of stream: the stream's
// reads and writes go through type-erased completion handlers.
#pragma once

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <cstddef>
#include <utility>
#include <variant>

namespace qmx::client::native {

namespace asio = boost::asio;
namespace beast = boost::beast;

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

class AnyStream {
 public:
  using executor_type = asio::any_io_executor;
  using IoHandler = asio::any_completion_handler<void(boost::system::error_code, std::size_t)>;

  explicit AnyStream(PlainStream stream) : stream_(std::move(stream)) {}
  explicit AnyStream(TlsStream stream) : stream_(std::move(stream)) {}

  executor_type get_executor() noexcept;
  // The TCP connection under it all.
  PlainStream& tcp();

  // As an AsyncReadStream and AsyncWriteStream: some of the bytes, those
  // of the first buffer that is not empty.
  template <class MutableBuffers, class Token>
  auto async_read_some(const MutableBuffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](IoHandler handler, asio::mutable_buffer buffer) { readSome(buffer, std::move(handler)); }, token,
        firstOf<asio::mutable_buffer>(buffers));
  }
  template <class ConstBuffers, class Token>
  auto async_write_some(const ConstBuffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
        [this](IoHandler handler, asio::const_buffer buffer) { writeSome(buffer, std::move(handler)); }, token,
        firstOf<asio::const_buffer>(buffers));
  }

 private:
  template <class Buffer, class Buffers>
  static Buffer firstOf(const Buffers& buffers) {
    for (auto i = asio::buffer_sequence_begin(buffers); i != asio::buffer_sequence_end(buffers); ++i) {
      const Buffer buffer(*i);
      if (buffer.size() > 0) return buffer;
    }
    return Buffer();
  }
  void readSome(asio::mutable_buffer buffer, IoHandler handler);
  void writeSome(asio::const_buffer buffer, IoHandler handler);
  friend void tearDown(beast::role_type role, AnyStream& stream,
                       asio::any_completion_handler<void(boost::system::error_code)> handler);

  std::variant<PlainStream, TlsStream> stream_;
};

// What Beast asks of a stream besides: closing it (on a timeout), and
// ending it after a WebSocket's close handshake. A client's end closes the
// TCP connection; the messages are whole already, with or without TLS's
// own goodbye. A server ends as Beast ends the stream under it: TLS's
// goodbye, its side of TCP shut, and what the client still sends read and
// dropped until the client closes, so that a client the server closes on
// (a message too large: bytes unread) is not reset before it has read the
// close frame and its reason.
void beast_close_socket(AnyStream& stream);
void teardown(beast::role_type role, AnyStream& stream, boost::system::error_code& error);
void tearDown(beast::role_type role, AnyStream& stream,
              asio::any_completion_handler<void(boost::system::error_code)> handler);
template <class Handler>
void async_teardown(beast::role_type role, AnyStream& stream, Handler&& handler) {
  tearDown(role, stream, std::forward<Handler>(handler));
}

}  // namespace qmx::client::native
