// quelmordanix-net.so: the network of the native programs, a module of its
// own with Boost.Asio, Beast and OpenSSL (see network.h).
#include "client/native/network.h"

#include "client/native/http.h"
#include "client/native/server.h"
#include "client/native/websocket.h"

namespace qmx::client::native {

namespace {

class BoostNetwork final : public Network {
 public:
  std::variant<HttpAnswer, std::string> request(const net::Link& link, const std::string& trustFile, bool post,
                                                const std::string& target, const std::string& bearer) override {
    std::string problem;
    const std::optional<Server> server = serverOf(link, trustFile, &problem);
    if (!server) return problem;
    return native::request(*server, post, target, bearer);
  }

  std::variant<std::unique_ptr<NetConnection>, std::string> connection(const net::Link& link,
                                                                       const std::string& trustFile) override {
    std::string problem;
    std::optional<Server> server = serverOf(link, trustFile, &problem);
    if (!server) return problem;
    return std::make_unique<WebSocketConnection>(std::move(*server));
  }
};

}  // namespace

}  // namespace qmx::client::native

// The network, owned by the caller from then on.
extern "C" __attribute__((visibility("default"))) qmx::client::native::Network* qmx_open_network() {
  return new qmx::client::native::BoostNetwork();
}
