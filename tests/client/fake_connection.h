// A connection to a game server for the client loop's tests: what the
// server says comes in steps, and between two steps the loop sends the
// keys the player typed meanwhile. Records what the client sent.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/connection.h"
#include "pc/headless.h"

namespace qmx::client {

inline NetEvent frame(const net::Frame& f) { return {NetEvent::Kind::Frame, net::encode(f), 0, ""}; }
inline NetEvent lost() { return {NetEvent::Kind::Lost, {}, 0, ""}; }
inline NetEvent closed(int code, const std::string& reason) { return {NetEvent::Kind::Closed, {}, code, reason}; }

class FakeConnection : public Connection {
 public:
  struct Step {
    Step(std::vector<NetEvent> arriving, std::string typed = "")
        : events(std::move(arriving)), keys(std::move(typed)) {}
    std::vector<NetEvent> events;
    std::string keys;  // typed by the player once the step's events are there
  };

  FakeConnection(pc::HeadlessBackend* machine, std::vector<Step> steps)
      : machine_(machine), steps_(steps.begin(), steps.end()) {}

  std::optional<NetEvent> next() override {
    if (arrived_.empty() && !steps_.empty()) {
      // The next step arrives as the loop waits, with a wake-up as a real
      // connection gives.
      Step step = std::move(steps_.front());
      steps_.pop_front();
      arrived_.assign(step.events.begin(), step.events.end());
      machine_->pushKeys(step.keys);
      machine_->wake();
      return std::nullopt;
    }
    if (arrived_.empty()) return std::nullopt;
    NetEvent event = std::move(arrived_.front());
    arrived_.pop_front();
    return event;
  }

  void send(const net::Frame& f) override { sent.push_back(f); }

  std::vector<net::Frame> sent;

 private:
  pc::HeadlessBackend* machine_;
  std::deque<Step> steps_;
  std::deque<NetEvent> arrived_;
};

}  // namespace qmx::client
