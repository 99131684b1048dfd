// The journal's records as bytes and back (the layout is in format.h). The
// writer and the reader frame them with the magic, the version and the
// checkpoints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/journal/format.h"

namespace qmx::pc::journal {

using Bytes = std::vector<uint8_t>;

// CRC-32 (the polynomial of zip and PNG), continued from `crc` (0 to start).
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

inline constexpr uint8_t kCheckpointTag = 0x00;
inline constexpr uint8_t kEndMarkTag = 0x10;

void encodeHeader(const Header& header, Bytes& out);
// `previousScreen` is the hash of the previous key's screen, which a key on
// the same screen does not repeat; a key updates it.
void encodeRecord(const Record& record, uint32_t* previousScreen, Bytes& out);
// A key with up to kMostChecksInKey key checks that found none just before
// it, which then need no record of their own.
inline constexpr uint64_t kMostChecksInKey = 3;
void encodeKey(const Key& key, unsigned checksBefore, uint32_t* previousScreen, Bytes& out);
void encodeCheckpoint(uint32_t crc, bool endMark, Bytes& out);

// Bytes read from the front. A read that would pass the end, or that finds a
// value out of its range, fails and leaves the position where it was at the
// start of the failed read.
class Decoder {
 public:
  Decoder(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t position() const { return position_; }
  bool atEnd() const { return position_ == size_; }
  const uint8_t* data() const { return data_; }
  // A read failed because the bytes ended: what it read was cut short.
  bool ranOut() const { return ranOut_; }

  bool byte(uint8_t* value);
  bool bytes(size_t count, const uint8_t** start);
  bool varint(uint64_t* value);
  bool integer(int* value);   // a zigzag varint that fits an int
  bool wide(int64_t* value);  // a zigzag varint
  bool hash(uint32_t* value);
  bool text(std::string* value);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ranOut_ = false;
};

bool decodeHeader(Decoder& in, Header* header);
// The fields of a record whose tag has been read, appended to `records` (a
// key with the checks before it as two); false when they cannot be read or
// the tag is not a record's.
bool decodeRecord(Decoder& in, uint8_t tag, uint32_t* previousScreen, std::vector<Record>* records);

}  // namespace qmx::pc::journal
