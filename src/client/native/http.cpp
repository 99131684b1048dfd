/*
 * Makes one HTTP request and blocks until its outcome is known. The function request runs the
 * coroutine exchange on an io_context of its own; the result starts as an error text and is
 * replaced by the answer or by the message of the exception that ended the exchange.
 */
#include "client/native/http.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/system/system_error.hpp>
#include <exception>

namespace qmx::client::native {

namespace {

namespace http = beast::http;

// An answer larger than this is no answer of a game server.
constexpr uint64_t kLargestAnswer = 1 << 20;

asio::awaitable<HttpAnswer> exchange(const Server& server, http::verb verb, const std::string& target,
                                     const std::string& bearer) {
  AnyStream stream = co_await connect(server);
  http::request<http::string_body> request{verb, target, 11};
  request.set(http::field::host, net::hostAndPort(server.link));
  request.set(http::field::user_agent, "quelmordanix");
  request.set(http::field::accept, "application/json");
  if (!bearer.empty()) request.set(http::field::authorization, "Bearer " + bearer);
  // Sets the length field that fits the method: a POST with its empty body says Content-Length 0,
  // a GET has none.
  request.prepare_payload();
  // One deadline covers the write and the read together; it is not renewed between them.
  stream.tcp().expires_after(kNetworkTimeout);
  co_await http::async_write(stream, request, asio::use_awaitable);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> answer;
  // A body above 1048576 bytes fails the read instead of being cut short.
  answer.body_limit(kLargestAnswer);
  co_await http::async_read(stream, buffer, answer, asio::use_awaitable);
  co_return HttpAnswer{static_cast<int>(answer.get().result_int()), answer.get().body()};
}

}  // namespace

std::variant<HttpAnswer, std::string> request(const Server& server, bool post, const std::string& target,
                                              const std::string& bearer) {
  asio::io_context io;
  std::variant<HttpAnswer, std::string> result = std::string("no answer");
  const http::verb verb = post ? http::verb::post : http::verb::get;
  auto ask = [&]() -> asio::awaitable<void> { result = co_await exchange(server, verb, target, bearer); };
  asio::co_spawn(io, ask, [&](std::exception_ptr failure) {
    if (!failure) return;
    try {
      std::rethrow_exception(failure);
    } catch (const boost::system::system_error& e) {
      // Caught before std::exception, its base, to give the code's message alone.
      result = e.code().message();
    } catch (const std::exception& e) {
      result = e.what();
    }
  });
  // The coroutine refers to this function's locals, which last because run returns only when no
  // work is left.
  io.run();
  return result;
}

}  // namespace qmx::client::native
