/*
 * Drives one child process over its socket on a strand. Bytes read are decoded and handed to the
 * owner as frames, while frames to send are serialized into a buffer that is written one batch at
 * a time. The end of the stream and the end of the process can come in either order; each is
 * remembered, and the owner hears `gone` once both have happened.
 */
#include "server/program.h"

#include <signal.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace qmx::server {

namespace asio = boost::asio;

namespace {

// A program that does not read its keys is sent no more of them.
constexpr size_t kMaxToProgram = 65536;

}  // namespace

Program::Program(const Strand& strand, Reaper& reaper, Events events)
    : strand_(strand), reaper_(reaper), events_(std::move(events)), socket_(strand) {}

std::shared_ptr<Program> Program::start(const Strand& strand, Reaper& reaper, const Launch& launch, Events events,
                                        std::string* why) {
  std::shared_ptr<Program> program(new Program(strand, reaper, std::move(events)));
  std::weak_ptr<Program> weak = program;
  // The reaper keeps this callback until the process ends, so it holds the object weakly, and it
  // posts because the reaper runs on a strand of its own.
  Reaper::Ended onEnd = [weak](int waitStatus) {
    if (auto self = weak.lock()) asio::post(self->strand_, [self, waitStatus] { self->reaped(waitStatus); });
  };
  const std::optional<Started> started = reaper.start(launch, std::move(onEnd), why);
  if (!started) return nullptr;
  program->pid_ = started->pid;
  boost::system::error_code error;
  program->socket_.assign(asio::local::stream_protocol(), started->socket, error);
  if (error) {
    ::close(started->socket);
    // Posted, so that the owner has its pointer before an event arrives. The stream never opened
    // here, so `gone` waits for the reaping of the killed process alone.
    asio::post(strand, [program, why = error.message()] { program->refuse("nothing: its socket failed: " + why); });
  } else {
    program->streamOpen_ = true;
    program->read();
  }
  return program;
}

void Program::read() {
  socket_.async_read_some(asio::buffer(readBuffer_),
                          [self = shared_from_this()](const boost::system::error_code& error, size_t size) {
                            // Closing the socket completes a pending read as well; by then the end
                            // has been dealt with.
                            if (!self->streamOpen_) return;
                            if (error) {
                              self->streamEnded();
                              return;
                            }
                            self->reader_.feed(self->readBuffer_.data(), size);
                            while (std::optional<net::Frame> frame = self->reader_.next()) {
                              self->events_.frame(*frame);
                              // The owner may have closed the stream while handling the frame; the
                              // frames decoded after it are dropped.
                              if (!self->streamOpen_) return;
                            }
                            if (self->reader_.broken()) {
                              self->refuse(self->reader_.error());
                              return;
                            }
                            self->read();
                          });
}

void Program::refuse(const std::string& why) {
  events_.refused("sent " + why);
  reaper_.signal(pid_, SIGKILL);
  streamEnded();
}

void Program::send(const net::Frame& frame) {
  // The size is checked before the frame is added, so the buffer can pass the limit by one frame,
  // but a frame is dropped whole and never cut.
  if (!streamOpen_ || outgoing_.size() > kMaxToProgram) return;
  net::appendStreamed(frame, &outgoing_);
  write();
}

void Program::write() {
  // A non-empty `inFlight_` means a write is running: its bytes must stay put until the handler
  // clears them, and a second write could mix its bytes into the first.
  if (!inFlight_.empty() || outgoing_.empty() || !streamOpen_) return;
  inFlight_.swap(outgoing_);
  asio::async_write(socket_, asio::buffer(inFlight_),
                    [self = shared_from_this()](const boost::system::error_code& error, size_t) {
                      self->inFlight_.clear();
                      // A failed write: the stream is ending.
                      if (!error) self->write();
                    });
}

void Program::streamEnded() {
  if (streamOpen_) {
    streamOpen_ = false;
    boost::system::error_code ignored;
    socket_.close(ignored);
    outgoing_.clear();
  }
  if (reaped_) reaped(waitStatus_);
}

void Program::reaped(int waitStatus) {
  reaped_ = true;
  waitStatus_ = waitStatus;
  // A process can be reaped while its last frames still wait in the socket. The status is then
  // kept, and streamEnded calls again once the read loop has met the end.
  if (streamOpen_ || goneTold_) return;
  goneTold_ = true;
  events_.gone(waitStatus);
}

}  // namespace qmx::server
