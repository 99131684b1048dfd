/*
 * Sends one request and reads one answer through nested callbacks: connect, write, read. They
 * share one Exchange, which lives as long as a callback holds it. Success and failure both end in
 * `done`, a failure with status 0 and the step that failed.
 */
#include "http_client.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <memory>

namespace qmx::load {

namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// Holds what the asynchronous calls refer to, as the stream, buffer and messages must outlive
// request() itself.
struct Exchange {
  explicit Exchange(boost::asio::io_context& io) : stream(io) {}
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request<http::empty_body> ask;
  http::response<http::string_body> answer;
  std::function<void(HttpAnswer)> done;

  void fail(const beast::error_code& error, const char* what) { done({0, std::string(what) + ": " + error.message()}); }
};

}  // namespace

void request(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& server, const std::string& method,
             const std::string& target, const std::string& token, std::function<void(HttpAnswer)> done) {
  auto x = std::make_shared<Exchange>(io);
  x->done = std::move(done);
  x->ask = {http::string_to_verb(method), target, 11};
  x->ask.set(http::field::host, server.address().to_string() + ":" + std::to_string(server.port()));
  if (!token.empty()) x->ask.set(http::field::authorization, "Bearer " + token);
  // Asks the server to close after its answer, since the connection is not used again.
  x->ask.keep_alive(false);
  x->ask.prepare_payload();
  // Set once and not renewed, so the 60 seconds cover connect, write and read together.
  x->stream.expires_after(std::chrono::seconds(60));
  x->stream.async_connect(server, [x](const beast::error_code& error) {
    if (error) return x->fail(error, "connect");
    http::async_write(x->stream, x->ask, [x](const beast::error_code& error, size_t) {
      if (error) return x->fail(error, "write");
      http::async_read(x->stream, x->buffer, x->answer, [x](const beast::error_code& error, size_t) {
        if (error) return x->fail(error, "read");
        // The answer is complete by now, so an error in the shutdown changes nothing.
        beast::error_code ignored;
        x->stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        x->done({static_cast<int>(x->answer.result_int()), std::move(x->answer.body())});
      });
    });
  });
}

}  // namespace qmx::load
