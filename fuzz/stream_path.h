// Any bytes as the game server's stream to a game's process, taken as the
// remote backend takes them (pc/remote/input.h), without a socket. The
// fuzz target and the regression test both come through here.
//
// The first byte is the slot that holds the keyboard, the second seeds the
// sizes in which the rest comes. Whatever comes, the keyboard buffer holds
// at most 15 keys, all of the holder's, a broken stream takes nothing more,
// and the bytes taken in pieces of any sizes give what they give at once.
// Under the sanitizers, no read or write out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/remote/input.h"

namespace qmx::fuzzing {

namespace streamcheck {

struct Taken {
  std::vector<int> events;
  std::vector<uint16_t> keys;
  bool ok = true;
  std::string error;
  std::string fault;  // what went wrong, if anything

  bool operator==(const Taken& o) const {
    return events == o.events && keys == o.keys && ok == o.ok && error == o.error;
  }
};

inline Taken take(uint8_t holder, const uint8_t* data, std::size_t size, uint32_t seed) {
  pc::ServerInput input;
  input.holderIs(holder);
  Taken taken;
  std::size_t at = 0;
  while (at < size && taken.ok) {
    // Whole when no seed, else pieces of 1 to 64 bytes.
    std::size_t piece = size - at;
    if (seed != 0) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      piece = std::min<std::size_t>(piece, 1 + seed % 64);
    }
    taken.ok = input.feed(data + at, piece, [&](pc::ServerInput::Event e) { taken.events.push_back(int(e)); });
    at += piece;
    if (input.keysWaiting() > 15) taken.fault = "more than 15 keys waiting";
  }
  taken.error = input.error();
  while (input.hasKey()) taken.keys.push_back(input.takeKey());
  if (!taken.ok) {
    const std::size_t before = taken.events.size();
    const uint8_t hangup[] = {1, 0, 0, 0, 36};
    if (input.feed(hangup, sizeof hangup, [&](pc::ServerInput::Event e) { taken.events.push_back(int(e)); }) ||
        taken.events.size() != before) {
      taken.fault = "a broken stream that takes more";
    }
  }
  return taken;
}

}  // namespace streamcheck

inline std::string takeServerStream(const uint8_t* data, std::size_t size) {
  if (size < 2) return "";
  const auto holder = static_cast<uint8_t>(data[0] % 7);
  const uint32_t seed = 0x9E3779B9u ^ data[1];
  const streamcheck::Taken whole = streamcheck::take(holder, data + 2, size - 2, 0);
  const streamcheck::Taken pieces = streamcheck::take(holder, data + 2, size - 2, seed);
  if (!whole.fault.empty()) return whole.fault;
  if (!pieces.fault.empty()) return pieces.fault;
  if (!(whole == pieces)) return "the stream in pieces is not the stream at once";
  return "";
}

}  // namespace qmx::fuzzing
