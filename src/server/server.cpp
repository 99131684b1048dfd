#include "server/server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "server/log.h"
#include "server/store.h"

namespace qmx::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// How long a stopping server waits for the games' programs and the
// players' close handshakes.
constexpr std::chrono::seconds kStopWait{3};
// How long a server out of file descriptors waits before it takes a
// connection again.
constexpr std::chrono::milliseconds kFilesRetry{100};

bool outOfFiles(const boost::system::error_code& error) {
  return error == asio::error::no_descriptors || error == asio::error::no_buffer_space ||
         error == asio::error::no_memory || error == boost::system::errc::too_many_files_open_in_system;
}

}  // namespace

Server::Server(asio::io_context& io, const Options& options)
    : io_(io),
      options_(options),
      strand_(asio::make_strand(io)),
      acceptor_(strand_),
      signals_(strand_, SIGTERM, SIGINT),
      deadline_(strand_),
      retry_(strand_),
      games_(std::make_shared<Games>(io, GameSettings{options.program, options.data, {}, options.idPrefix})) {}

Server::~Server() {
  if (lock_ >= 0) close(lock_);
}

bool Server::open(std::string* why) {
  if (!prepareData(options_.data, why)) return false;
  const std::string lockPath = options_.data + "/lock";
  lock_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_ < 0) {
    *why = "cannot open " + lockPath + ": " + std::strerror(errno);
    return false;
  }
  if (flock(lock_, LOCK_EX | LOCK_NB) != 0) {
    *why = errno == EWOULDBLOCK ? "another server is running the games of " + options_.data
                                : "cannot lock " + lockPath + ": " + std::strerror(errno);
    return false;
  }

  boost::system::error_code error;
  const asio::ip::address address = asio::ip::make_address(options_.host, error);
  if (error) {
    *why = "no such address to listen on: " + options_.host;
    return false;
  }
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    *why = "cannot listen on " + options_.host + ":" + std::to_string(options_.port) + ": " + error.message();
    return false;
  }
  const tcp::endpoint bound = acceptor_.local_endpoint();
  const std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  site_ = std::make_shared<Site>(Site{games_, WebFiles(options_.web), host + ":" + std::to_string(bound.port())});
  if (!options_.web.empty() && site_->web.empty()) logLine("no page files: cannot read " + options_.web);

  games_->bringBack();
  signals_.async_wait([self = shared_from_this()](const boost::system::error_code& error, int) {
    if (!error) self->stop();
  });
  accept();
  std::printf("quelmordanix-server: listening on http://%s/\n", site_->address.c_str());
  std::fflush(stdout);
  return true;
}

void Server::accept() {
  acceptor_.async_accept(asio::make_strand(io_),
                         [self = shared_from_this()](const boost::system::error_code& error, tcp::socket socket) {
                           if (self->stopping_) return;
                           if (outOfFiles(error)) {
                             self->waitForFiles();
                             return;
                           }
                           self->starved_ = false;
                           if (!error) {
                             // A screen is several small frames: each goes
                             // out at once, not after the client's
                             // acknowledgement of the one before.
                             boost::system::error_code ignored;
                             socket.set_option(tcp::no_delay(true), ignored);
                             std::make_shared<HttpSession>(std::move(socket), self->site_)->start();
                           }
                           self->accept();
                         });
}

// Out of file descriptors (or of the kernel's memory for sockets), the
// connection that waits cannot be taken, and trying again at once would
// spin: new connections wait in the listening queue, the server tries again
// a little later and says so once, until it takes one again.
void Server::waitForFiles() {
  if (!starved_) {
    starved_ = true;
    logLine("out of open files: new connections wait (raise the limit of open files)");
  }
  retry_.expires_after(kFilesRetry);
  retry_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
    if (!error && !self->stopping_) self->accept();
  });
}

void Server::stop() {
  if (stopping_) return;
  stopping_ = true;
  logLine("stopping");
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
  // The games hold these callbacks: they must not keep the server alive.
  std::weak_ptr<Server> weak = weak_from_this();
  games_->shutdown([weak] {
    if (auto self = weak.lock()) {
      asio::post(self->strand_, [self] {
        self->gamesStopped_ = true;
        self->checkStopped();
      });
    }
  });
  games_->onQuiet([weak] {
    if (auto self = weak.lock()) asio::post(self->strand_, [self] { self->checkStopped(); });
  });
  deadline_.expires_after(kStopWait);
  deadline_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
    if (error) return;
    logLine("stopped without waiting any longer");
    self->finish();
  });
}

void Server::checkStopped() {
  if (gamesStopped_ && games_->players() == 0) finish();
}

void Server::finish() {
  if (finished_) return;
  finished_ = true;
  deadline_.cancel();
  games_->killAll();
  games_->stopReaping();
  io_.stop();
}

}  // namespace qmx::server
