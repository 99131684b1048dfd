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

// The arguments that tell a game's program the limits of its folder.
std::vector<std::string> folderLimits(const Limits& limits) {
  std::vector<std::string> args;
  if (limits.gameFiles != 0) args.insert(args.end(), {"--folder-files", std::to_string(limits.gameFiles)});
  if (limits.gameBytes != 0) args.insert(args.end(), {"--folder-bytes", std::to_string(limits.gameBytes)});
  return args;
}

// What every game shares.
GameSettings settingsOf(const Options& options) {
  return {.program = options.program,
          .data = options.data,
          .programArgs = folderLimits(options.limits),
          .keysPerSecond = options.limits.keysPerSecond,
          .spectators = options.spectators,
          .parkAfter = std::chrono::seconds(options.parkAfter),
          .disk = {},  // Games gives its own
          .idPrefix = options.idPrefix};
}

}  // namespace

Server::Server(asio::io_context& io, const Options& options)
    : io_(io),
      options_(options),
      strand_(asio::make_strand(io)),
      acceptor_(strand_),
      signals_(strand_, SIGTERM, SIGINT),
      hangup_(strand_, SIGHUP),
      deadline_(strand_),
      retry_(strand_),
      games_(std::make_shared<Games>(io, settingsOf(options), options.limits.games)),
      addresses_(std::make_shared<AddressCount>(options.limits.connectionsPerAddress)) {}

Server::~Server() {
  if (lock_ >= 0) close(lock_);
}

bool Server::open(std::string* why) {
  if (!options_.log.empty() && !logTo(options_.log, why)) return false;
  if (!options_.tlsCert.empty()) {
    tls_ = std::make_unique<Tls>(options_.tlsCert, options_.tlsKey);
    if (!tls_->load(why)) return false;
  }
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
  if (!prepareReplays(options_.data, why)) return false;
  games_->countInPlay();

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
  const std::string listening = host + ":" + std::to_string(bound.port());
  site_ = std::make_shared<Site>(
      Site{games_, WebFiles(options_.web), LinkBase{options_.publicUrl, tls_ != nullptr, listening}, options_.limits});
  if (!options_.web.empty() && site_->web.empty()) logLine("no page files: cannot read " + options_.web);

  signals_.async_wait([self = shared_from_this()](const boost::system::error_code& error, int) {
    if (!error) self->stop();
  });
  listenForHangup();
  accept();
  std::printf("quelmordanix-server: listening on %s://%s/\n", tls_ ? "https" : "http", listening.c_str());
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
                             self->take(std::move(socket));
                           }
                           self->accept();
                         });
}

// A new connection, within its address's count; with TLS, once its
// handshake is done.
void Server::take(tcp::socket socket) {
  boost::system::error_code error;
  const tcp::endpoint peer = socket.remote_endpoint(error);
  if (error) return;
  const std::string address = peer.address().to_string();
  std::optional<AddressCount::Slot> slot = AddressCount::enter(addresses_, address);
  if (!slot) {
    logLine("a connection refused: " + address + " has " + std::to_string(addresses_->limit()) +
            " connections open already");
    return;
  }
  // Every message goes out at once, never held back until the one before
  // it is acknowledged: a player waits for each screen, and a WebSocket
  // message may take two writes (its head, then its body).
  socket.set_option(tcp::no_delay(true), error);
  std::shared_ptr<const Site> site = site_;
  secure(std::move(socket), tls_.get(), Held{std::move(*slot), nullptr}, [site](AnyStream stream, Held held) {
    std::make_shared<HttpSession>(std::move(stream), std::move(held), site)->start();
  });
}

void Server::listenForHangup() {
  hangup_.async_wait([self = shared_from_this()](const boost::system::error_code& error, int) {
    if (error) return;
    std::string why;
    if (!reopenLog(&why)) logLine(why);
    if (self->tls_) {
      if (self->tls_->load(&why)) {
        logLine("the TLS certificate loaded again");
      } else {
        logLine(why + "; the one loaded before stays");
      }
    }
    self->listenForHangup();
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
  hangup_.cancel();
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
