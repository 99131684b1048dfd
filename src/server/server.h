// The server as a whole: its data folder (locked, so that two servers never
// run the same games), the listening socket, the connections it takes (TLS
// or not, within the count of each address), and its signals. On SIGTERM
// or SIGINT it stops taking connections, closes every player's WebSocket
// with 1012 and every game's socket (the games' programs end at once, their
// journals holding everything), waits a little for them, and ends; started
// again, it brings each game back when someone joins it. SIGHUP opens the
// log file again and loads the TLS certificate again.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <memory>
#include <string>

#include "server/games.h"
#include "server/http.h"
#include "server/limits.h"
#include "server/options.h"
#include "server/tls.h"

namespace qmx::server {

class Server : public std::enable_shared_from_this<Server> {
 public:
  // `options` with the game program and the folders made absolute.
  Server(boost::asio::io_context& io, const Options& options);
  ~Server();

  // Locks the data folder, counts its games not over and listens; prints
  // the address on standard output. False, with the reason, if it cannot.
  bool open(std::string* why);

 private:
  void accept();
  void take(boost::asio::ip::tcp::socket socket);
  void listenForHangup();
  void waitForFiles();
  void stop();
  void checkStopped();
  void finish();

  boost::asio::io_context& io_;
  Options options_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::signal_set signals_;
  boost::asio::signal_set hangup_;
  boost::asio::steady_timer deadline_;
  boost::asio::steady_timer retry_;  // accepting again, out of file descriptors
  std::shared_ptr<Games> games_;
  std::shared_ptr<Site> site_;
  std::unique_ptr<Tls> tls_;
  std::shared_ptr<AddressCount> addresses_;
  int lock_ = -1;
  bool starved_ = false;  // out of file descriptors, said so
  bool gamesStopped_ = false;
  bool stopping_ = false;
  bool finished_ = false;
};

}  // namespace qmx::server
