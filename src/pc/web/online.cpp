// The page's connection to a game server: the page's WebSocket (online.js)
// hands what arrives to the program through the exported qmx_net_...
// functions, which queue it and wake the client loop; the loop's frames go
// out through the page's socket. One thread: the page calls in while the
// program sleeps in a wait. The browser holds what the program has not
// taken yet, as the socket's own buffer does.
#include "pc/web/online.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/connection.h"
#include "client/loop.h"
#include "pc/pc.h"

namespace qmx::pc {

namespace {

// The JavaScript in these macros keeps its own layout.
// clang-format off
EM_JS(void, connectPage, (), { Module.qmxConnect(); });
EM_JS(void, sendToPage, (const uint8_t* bytes, int size), { Module.qmxSend(bytes, size); });
// clang-format on

class PageConnection final : public client::Connection {
 public:
  explicit PageConnection(net::Link link) : link_(std::move(link)) {}

  std::optional<client::NetEvent> next() override {
    if (queue_.empty()) return std::nullopt;
    client::NetEvent event = std::move(queue_.front());
    queue_.pop_front();
    return event;
  }

  void send(const net::Frame& frame) override {
    if (!open_) return;
    const std::vector<uint8_t> bytes = net::encode(frame);
    sendToPage(bytes.data(), static_cast<int>(bytes.size()));
  }

  // The page's socket is open: the join goes first.
  void opened() {
    open_ = true;
    send(net::Join{link_.token});
  }

  void arrived(client::NetEvent event) {
    if (event.kind != client::NetEvent::Kind::Frame) open_ = false;
    queue_.push_back(std::move(event));
    backend()->wake();
  }

 private:
  net::Link link_;
  bool open_ = false;
  std::deque<client::NetEvent> queue_;
};

PageConnection* connection = nullptr;

}  // namespace

void playOnline(const net::Link& link) {
  PageConnection page(link);
  connection = &page;
  connectPage();
  const client::Ending ending = client::runClient(page);
  connection = nullptr;
  writeStderr(ending.message);
  exitProgram(ending.status);
}

}  // namespace qmx::pc

using qmx::client::NetEvent;

extern "C" EMSCRIPTEN_KEEPALIVE void qmx_net_open() {
  if (qmx::pc::connection) qmx::pc::connection->opened();
}

extern "C" EMSCRIPTEN_KEEPALIVE void qmx_net_message(const uint8_t* bytes, int size) {
  if (!qmx::pc::connection || size < 0) return;
  qmx::pc::connection->arrived({NetEvent::Kind::Frame, std::vector<uint8_t>(bytes, bytes + size), 0, ""});
}

// The connection dropped, or could not be made; the page makes it again.
extern "C" EMSCRIPTEN_KEEPALIVE void qmx_net_lost() {
  if (qmx::pc::connection) qmx::pc::connection->arrived({NetEvent::Kind::Lost, {}, 0, ""});
}

// The server closed the connection for good.
extern "C" EMSCRIPTEN_KEEPALIVE void qmx_net_closed(int code, const char* reason) {
  if (qmx::pc::connection) qmx::pc::connection->arrived({NetEvent::Kind::Closed, {}, code, reason ? reason : ""});
}
