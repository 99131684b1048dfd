// One run of a game's program as the server sees it: the process the reaper
// started, the stream socket to it, the frames it sends (decoded, in order)
// and those it is sent (a bounded buffer: a program that does not read its
// keys is sent no more of them). Each start is an object of its own, so
// that nothing of an earlier run is ever taken for the current one's.
//
// Everything here runs on the strand it is given, and so do its events.
#pragma once

#include <sys/types.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/strand.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/frames.h"
#include "server/process.h"

namespace qmx::server {

class Program : public std::enable_shared_from_this<Program> {
 public:
  using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;

  struct Events {
    std::function<void(const net::Frame&)> frame;
    // The program was stopped for what it sent ("sent ..."), for the log.
    std::function<void(const std::string& why)> refused;
    // The process has ended and its last frame has been read: the last event.
    std::function<void(int waitStatus)> gone;
  };

  // Starts the program; nothing, with the reason, when it cannot.
  static std::shared_ptr<Program> start(const Strand& strand, Reaper& reaper, const Launch& launch, Events events,
                                        std::string* why);

  void send(const net::Frame& frame);
  // Closes the stream: the program ends at once, saying nothing.
  void close() { streamEnded(); }
  // Kills it for what it sent, which `why` tells.
  void refuse(const std::string& why);

 private:
  Program(const Strand& strand, Reaper& reaper, Events events);
  void read();
  void write();
  void streamEnded();
  void reaped(int waitStatus);

  Strand strand_;
  Reaper& reaper_;
  Events events_;
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool streamOpen_ = false;
  bool goneTold_ = false;
  int waitStatus_ = 0;
  boost::asio::local::stream_protocol::socket socket_;
  net::StreamReader reader_;
  std::array<uint8_t, 65536> readBuffer_{};
  std::vector<uint8_t> outgoing_;
  std::vector<uint8_t> inFlight_;
};

// One handler for each kind of frame, for std::visit.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace qmx::server
