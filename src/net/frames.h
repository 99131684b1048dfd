// The frames of online play, as docs/PROTOCOL.md describes them: what the
// game, the server and the clients say to one another. One encoder and one
// decoder for all three; the decoder takes any bytes (they come from the
// network) and answers a frame only when the bytes are exactly one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qmx::net {

inline constexpr int kProtocol = 1;
// The largest frame, kind byte included; a whole page is 4005 bytes.
inline constexpr size_t kMaxFrame = 65536;
inline constexpr int kPageCells = 2000;
inline constexpr int kMaxSlot = 6;

enum class Kind : uint8_t {
  Video = 1,
  Cursor = 2,
  Mode = 3,
  Tone = 4,
  Keyboard = 5,
  Seats = 6,
  Waiting = 7,
  End = 8,
  Status = 16,
  Join = 17,
  Key = 32,
  Break = 33,
  SeatKey = 34,
  SeatBreak = 35,
  Hangup = 36,
};

// Cells first .. first + count - 1 of the page, (character, attribute) each.
struct Video {
  uint16_t first = 0;
  std::vector<uint8_t> cells;  // 2 bytes a cell, at least one cell

  bool operator==(const Video&) const = default;
};

struct Cursor {
  int16_t row = 0;
  int16_t column = 0;
  uint8_t start = 6;
  uint8_t end = 7;

  bool operator==(const Cursor&) const = default;
};

struct Mode {
  uint8_t mode = 3;  // 3 or 7

  bool operator==(const Mode&) const = default;
};

struct Tone {
  uint16_t hz = 0;
  uint16_t ms = 0;

  bool operator==(const Tone&) const = default;
};

// The keyboard is slot's (0: the creator) and what follows is for that seat
// alone (private) or for every seat.
struct Keyboard {
  uint8_t slot = 0;
  bool privateScreen = false;
  int16_t gameTurn = 0;

  bool operator==(const Keyboard&) const = default;
};

struct Seat {
  uint8_t slot = 0;
  std::string name;  // code page 437, at most 255 bytes

  bool operator==(const Seat&) const = default;
};

struct Seats {
  std::vector<Seat> seats;

  bool operator==(const Seats&) const = default;
};

struct Waiting {
  bool operator==(const Waiting&) const = default;
};

struct End {
  int32_t status = 0;
  std::string message;  // UTF-8

  bool operator==(const End&) const = default;
};

struct Status {
  std::string json;

  bool operator==(const Status&) const = default;
};

struct Join {
  std::string token;

  bool operator==(const Join&) const = default;
};

struct Key {
  uint16_t key = 0;

  bool operator==(const Key&) const = default;
};

enum class BreakKind : uint8_t { CtrlC = 0, CtrlBreak = 1 };

struct Break {
  BreakKind which = BreakKind::CtrlC;

  bool operator==(const Break&) const = default;
};

struct SeatKey {
  uint8_t slot = 0;
  uint16_t key = 0;

  bool operator==(const SeatKey&) const = default;
};

struct SeatBreak {
  uint8_t slot = 0;
  BreakKind which = BreakKind::CtrlC;

  bool operator==(const SeatBreak&) const = default;
};

struct Hangup {
  bool operator==(const Hangup&) const = default;
};

using Frame = std::variant<Video, Cursor, Mode, Tone, Keyboard, Seats, Waiting, End, Status, Join, Key, Break, SeatKey,
                           SeatBreak, Hangup>;

Kind kindOf(const Frame& frame);

// The frame's bytes. A frame that breaks the limits of its fields (a text
// longer than 65535 bytes, a name longer than 255, more cells than the page)
// is the caller's fault: it is cut to them.
std::vector<uint8_t> encode(const Frame& frame);

// The frame these bytes are, or nothing with `error` saying why.
std::optional<Frame> decode(const uint8_t* data, size_t size, std::string* error);

// Frames on a byte stream (the game's socket): a u32 byte count before each.
void appendStreamed(const Frame& frame, std::vector<uint8_t>* out);

// Takes a byte stream as it comes and cuts it into frames.
class StreamReader {
 public:
  void feed(const uint8_t* data, size_t size);
  // The next whole frame; nothing when more bytes are needed, or when the
  // stream is broken (a count out of bounds, a frame that does not decode).
  std::optional<Frame> next();
  bool broken() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  std::string error_;
};

}  // namespace qmx::net
