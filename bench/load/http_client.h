// One HTTP request to the server under load, asynchronous, on a connection
// of its own: the bench's way to make games and to fetch their invitations.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <string>

namespace qmx::load {

struct HttpAnswer {
  int status = 0;  // 0: no answer, `body` says why
  std::string body;
};

// `method` "GET" or "POST"; `token`, when given, goes as a bearer.
void request(boost::asio::io_context& io, const boost::asio::ip::tcp::endpoint& server, const std::string& method,
             const std::string& target, const std::string& token, std::function<void(HttpAnswer)> done);

}  // namespace qmx::load
