// A player's message as the server takes it (docs/PROTOCOL.md, "From the
// client"): a binary message holding exactly one frame of a kind that a
// client sends, `join` first and only once. Pure, so that it is fuzzed
// alone; the connection closes with 1008 and the reason for anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "net/frames.h"

namespace qmx::server {

struct ClientMessage {
  std::optional<net::Frame> frame;  // a Join, a Key or a Break
  std::string refusal;              // else why the connection is refused: a close reason
};

ClientMessage takeClientMessage(const uint8_t* data, size_t size, bool binary, bool joined);

}  // namespace qmx::server
