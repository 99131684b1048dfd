/*
 * Turns frames into bytes and back: a kind byte, then the fields, with numbers little-endian.
 * encode picks the put overload for the variant's alternative; decode checks size and kind, lets
 * fields read through In, then refuses a frame that ran short or left bytes over. For a byte
 * stream, appendStreamed puts a four-byte length before the frame, and StreamReader cuts the
 * stream back into frames. Once broken() holds, feed and next do nothing more.
 */
#include "net/frames.h"

#include <algorithm>
#include <iterator>

namespace qmx::net {

namespace {

// The largest lengths that fit the two-byte prefix of text() and the one-byte prefix of name().
// Longer strings are cut, so the prefix matches the bytes that follow.
constexpr size_t kMaxText = 65535;
constexpr size_t kMaxName = 255;

// ---------------------------------------------------------------- writing

struct Out {
  std::vector<uint8_t> bytes;

  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
  void i32(int32_t v) {
    // Shifted as unsigned so that negative values give their two's complement bytes: -2 goes out
    // as FE FF FF FF.
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(u >> shift));
  }
  void text(const std::string& s) {
    const size_t n = std::min(s.size(), kMaxText);
    u16(static_cast<uint16_t>(n));
    bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
  void name(const std::string& s) {
    const size_t n = std::min(s.size(), kMaxName);
    u8(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
  }
};

void put(Out& out, const Video& f) {
  // Limiting first to the last cell keeps kPageCells - first at 1 or more, as std::clamp needs an
  // upper bound not below its lower one. The reader refuses a count of 0, so an empty vector sends
  // one cell of zeros; three bytes send one cell and lose the third.
  const size_t first = std::min<size_t>(f.first, kPageCells - 1);
  const size_t count = std::clamp<size_t>(f.cells.size() / 2, 1, kPageCells - first);
  out.u16(static_cast<uint16_t>(first));
  out.u16(static_cast<uint16_t>(count));
  for (size_t i = 0; i < 2 * count; ++i) out.u8(i < f.cells.size() ? f.cells[i] : 0);
}
void put(Out& out, const Cursor& f) {
  out.i16(f.row);
  out.i16(f.column);
  out.u8(f.start);
  out.u8(f.end);
}
void put(Out& out, const Mode& f) { out.u8(f.mode); }
void put(Out& out, const Tone& f) {
  out.u16(f.hz);
  out.u16(f.ms);
}
void put(Out& out, const Keyboard& f) {
  out.u8(f.slot);
  out.u8(f.privateScreen ? 1 : 0);
  out.i16(f.gameTurn);
}
void put(Out& out, const Seats& f) {
  // The count is a single byte, so seats past 255 are left out rather than letting the count wrap.
  const size_t n = std::min<size_t>(f.seats.size(), 255);
  out.u8(static_cast<uint8_t>(n));
  for (size_t i = 0; i < n; ++i) {
    out.u8(f.seats[i].slot);
    out.name(f.seats[i].name);
  }
}
void put(Out&, const Waiting&) {}
void put(Out& out, const End& f) {
  out.i32(f.status);
  out.text(f.message);
}
void put(Out& out, const Status& f) { out.text(f.json); }
void put(Out& out, const Join& f) { out.text(f.token); }
void put(Out& out, const Key& f) { out.u16(f.key); }
void put(Out& out, const Break& f) { out.u8(static_cast<uint8_t>(f.which)); }
void put(Out& out, const SeatKey& f) {
  out.u8(f.slot);
  out.u16(f.key);
}
void put(Out& out, const SeatBreak& f) {
  out.u8(f.slot);
  out.u8(static_cast<uint8_t>(f.which));
}
void put(Out&, const Hangup&) {}

// ---------------------------------------------------------------- reading

struct In {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  // Turns false at the first read past the end and stays so. Every later read then gives zero or
  // an empty string, even one that would fit, so several fields can be read before one test.
  bool ok = true;

  bool has(size_t n) {
    // Compares with what is left because at + n could overflow. The subtraction cannot wrap: at
    // moves only after this test has passed, so it never exceeds size.
    if (size - at < n) ok = false;
    return ok;
  }
  uint8_t u8() { return has(1) ? data[at++] : 0; }
  uint16_t u16() {
    if (!has(2)) return 0;
    const uint16_t v = static_cast<uint16_t>(data[at] | data[at + 1] << 8);
    at += 2;
    return v;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() {
    if (!has(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    at += 4;
    return static_cast<int32_t>(v);
  }
  std::string bytes(size_t n) {
    if (!has(n)) return {};
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
  std::string text() { return bytes(u16()); }
  std::string name() { return bytes(u8()); }
};

std::optional<BreakKind> breakKind(uint8_t which) {
  if (which > 1) return std::nullopt;
  return static_cast<BreakKind>(which);
}

bool validSlot(uint8_t slot) { return slot <= kMaxSlot; }

// The frame of `kind` from the fields in `in`, or nothing with the reason.
std::optional<Frame> fields(Kind kind, In& in, std::string* why) {
  // Ranges are judged only while in.ok holds, since the zeros of a failed read would give a
  // misleading reason. A short frame is therefore returned half filled, and the caller must test
  // in.ok before using it.
  switch (kind) {
    case Kind::Video: {
      Video f;
      f.first = in.u16();
      const uint16_t count = in.u16();
      // The sum is at least int wide, so 65535 + 1 gives 65536 and does not wrap to 0.
      if (in.ok && (count == 0 || f.first + count > kPageCells)) {
        *why = "cells off the page";
        return std::nullopt;
      }
      const std::string cells = in.bytes(2u * count);
      f.cells.assign(cells.begin(), cells.end());
      return f;
    }
    case Kind::Cursor: {
      Cursor f;
      f.row = in.i16();
      f.column = in.i16();
      f.start = in.u8();
      f.end = in.u8();
      return f;
    }
    case Kind::Mode: {
      Mode f{in.u8()};
      if (in.ok && f.mode != 3 && f.mode != 7) {
        *why = "no such mode";
        return std::nullopt;
      }
      return f;
    }
    case Kind::Tone: {
      Tone f;
      f.hz = in.u16();
      f.ms = in.u16();
      return f;
    }
    case Kind::Keyboard: {
      Keyboard f;
      f.slot = in.u8();
      const uint8_t priv = in.u8();
      f.gameTurn = in.i16();
      // Slot 0 is accepted with a shared screen, but a private screen needs a player it belongs
      // to.
      if (in.ok && (!validSlot(f.slot) || priv > 1 || (priv == 1 && f.slot == 0))) {
        *why = "no such seat";
        return std::nullopt;
      }
      f.privateScreen = priv == 1;
      return f;
    }
    case Kind::Seats: {
      Seats f;
      const uint8_t n = in.u8();
      // Testing in.ok ends the loop at the first short read: a count of 255 with nothing behind it
      // adds one empty seat, not 255.
      for (int i = 0; i < n && in.ok; ++i) {
        Seat seat;
        seat.slot = in.u8();
        seat.name = in.name();
        if (in.ok && (seat.slot == 0 || !validSlot(seat.slot))) {
          *why = "no such seat";
          return std::nullopt;
        }
        f.seats.push_back(std::move(seat));
      }
      return f;
    }
    case Kind::Waiting:
      return Waiting{};
    case Kind::End: {
      End f;
      f.status = in.i32();
      f.message = in.text();
      return f;
    }
    case Kind::Status:
      return Status{in.text()};
    case Kind::Join:
      return Join{in.text()};
    case Kind::Key:
      return Key{in.u16()};
    case Kind::Break: {
      const auto which = breakKind(in.u8());
      // Leaves the switch for the shared reason at the end. A missing byte reads as 0, a valid
      // kind, so that case passes here and is caught by decode.
      if (in.ok && !which) break;
      return Break{which.value_or(BreakKind::CtrlC)};
    }
    case Kind::SeatKey: {
      SeatKey f;
      f.slot = in.u8();
      f.key = in.u16();
      // Slot 0 passes here, unlike in a Seats frame.
      if (in.ok && !validSlot(f.slot)) break;
      return f;
    }
    case Kind::SeatBreak: {
      SeatBreak f;
      f.slot = in.u8();
      const auto which = breakKind(in.u8());
      if (in.ok && (!validSlot(f.slot) || !which)) break;
      f.which = which.value_or(BreakKind::CtrlC);
      return f;
    }
    case Kind::Hangup:
      return Hangup{};
  }
  *why = "a field out of range";
  return std::nullopt;
}

bool knownKind(uint8_t kind) {
  // The cast is defined for every byte, as a scoped enum has a fixed underlying type. A new kind
  // must be listed here as well as in fields, or decode refuses it before its fields are read.
  switch (static_cast<Kind>(kind)) {
    case Kind::Video:
    case Kind::Cursor:
    case Kind::Mode:
    case Kind::Tone:
    case Kind::Keyboard:
    case Kind::Seats:
    case Kind::Waiting:
    case Kind::End:
    case Kind::Status:
    case Kind::Join:
    case Kind::Key:
    case Kind::Break:
    case Kind::SeatKey:
    case Kind::SeatBreak:
    case Kind::Hangup:
      return true;
  }
  return false;
}

}  // namespace

Kind kindOf(const Frame& frame) {
  // In the order of the variant's alternatives.
  static constexpr Kind kKinds[] = {Kind::Video, Kind::Cursor,  Kind::Mode,    Kind::Tone,      Kind::Keyboard,
                                    Kind::Seats, Kind::Waiting, Kind::End,     Kind::Status,    Kind::Join,
                                    Kind::Key,   Kind::Break,   Kind::SeatKey, Kind::SeatBreak, Kind::Hangup};
  // Catches an alternative added without its kind, but not two in the wrong order, so the variant
  // and the table must change together.
  static_assert(std::size(kKinds) == std::variant_size_v<Frame>);
  return kKinds[frame.index()];
}

std::vector<uint8_t> encode(const Frame& frame) {
  Out out;
  out.u8(static_cast<uint8_t>(kindOf(frame)));
  std::visit([&out](const auto& f) { put(out, f); }, frame);
  // bytes is a member of out, so without std::move the return would copy it.
  return std::move(out.bytes);
}

std::optional<Frame> decode(const uint8_t* data, size_t size, std::string* error) {
  std::string why;
  if (size == 0) {
    why = "an empty frame";
  } else if (size > kMaxFrame) {
    why = "a frame too large";
  } else if (!knownKind(data[0])) {
    why = "no such kind of frame";
  } else {
    In in{data + 1, size - 1};
    std::optional<Frame> frame = fields(static_cast<Kind>(data[0]), in, &why);
    // A reason set by fields comes without a frame, so these two tests cannot overwrite it. Length
    // must match exactly: a Key frame is 3 bytes, with 2 it is cut short and with 4 it has bytes
    // after it.
    if (frame && !in.ok) why = "a frame cut short";
    if (frame && in.ok && in.at != in.size) why = "bytes after the frame";
    if (why.empty()) return frame;
  }
  if (error) *error = why;
  return std::nullopt;
}

void appendStreamed(const Frame& frame, std::vector<uint8_t>* out) {
  const std::vector<uint8_t> bytes = encode(frame);
  // The length counts the kind byte but not itself: a Waiting frame goes out as 1, 0, 0, 0 and its
  // kind byte.
  const auto n = static_cast<uint32_t>(bytes.size());
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<uint8_t>(n >> shift));
  out->insert(out->end(), bytes.begin(), bytes.end());
}

void StreamReader::feed(const uint8_t* data, size_t size) {
  if (broken()) return;
  // What was read already goes before the buffer grows.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    // At least half the buffer has been read here, so no more bytes are moved down than are
    // dropped.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

std::optional<Frame> StreamReader::next() {
  // One feed may bring several frames, so callers repeat next until it gives nothing. That means
  // either too few bytes yet or a broken stream, which broken() tells apart.
  if (broken() || buffer_.size() - start_ < 4) return std::nullopt;
  const uint8_t* p = buffer_.data() + start_;
  const uint32_t n = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  // Checked before waiting for the body, so an oversized length ends the stream at once instead of
  // letting the buffer grow towards it.
  if (n == 0 || n > kMaxFrame) {
    error_ = n == 0 ? "an empty frame" : "a frame too large";
    return std::nullopt;
  }
  // start_ has not moved, so the same length is read again once more bytes have come.
  if (buffer_.size() - start_ - 4 < n) return std::nullopt;
  std::string why;
  std::optional<Frame> frame = decode(p + 4, n, &why);
  if (!frame) {
    error_ = why;
    return std::nullopt;
  }
  // Only a decoded frame is stepped over; its bytes stay in buffer_ until a later feed erases
  // them.
  start_ += 4 + n;
  return frame;
}

}  // namespace qmx::net
