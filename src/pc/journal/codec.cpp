/*
 * Turns journal records into compact bytes and reads them back, refusing values out of range. A
 * record is a tag byte, with the kind in its low half and flags in its high half, followed by
 * fields whose order must be the same in the encoder and the decoder of that kind. Counts and
 * sizes are varints, hashes take four fixed bytes, and texts carry their length. Keys also depend
 * on the key before them: both sides pass along the last screen hash, and must start from the same
 * value and take the records in the same order.
 */
#include "pc/journal/codec.h"

#include <array>
#include <climits>
#include <type_traits>

#include "pc/keyboard.h"

namespace qmx::pc::journal {

namespace {

// These numbers are stored in the journal, so a changed order would misread existing ones. They
// start at 1 because kind 0 is taken by the checkpoint and end-mark tags, and must stay below 16
// to fit the tag's low half.
enum Kind : uint8_t { kKey = 1, kChecks, kInterrupt, kClock, kEnvironment, kProgram, kFile, kExit, kHost };

constexpr uint8_t kSameScreen = 1;
constexpr uint8_t kTypedKey = 2;
constexpr unsigned kChecksShift = 2;  // flags 4 and 8: empty key checks just before
constexpr uint8_t kAnswerYes = 1;
constexpr uint8_t kVariableSet = 1;
constexpr uint8_t kHostAnswerYes = 2;
constexpr uint64_t kHeaderFlags = 1;

// A typed key on an unchanged screen is kind 1 with flags 1 and 2, so 1 | 3 << 4 = 0x31. Flags
// above 15 would be lost in the cast to a byte.
constexpr uint8_t tag(Kind kind, unsigned flags) { return static_cast<uint8_t>(kind | flags << 4); }

// Entry n is the CRC step for one byte value, its eight bit shifts done in advance, so that crc32
// needs one lookup per byte.
const std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes AC 02, and
// zero still takes one byte.
void putVarint(uint64_t value, Bytes& out) {
  while (value >= 0x80) {
    out.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<uint8_t>(value));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
// become 0, 1, 2, 3. Without it -1 would take ten bytes.
void putSigned(int64_t value, Bytes& out) {
  putVarint((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63), out);
}

void putHash(uint32_t value, Bytes& out) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putText(const std::string& value, Bytes& out) {
  putVarint(value.size(), out);
  out.insert(out.end(), value.begin(), value.end());
}

// The printable character a key types, when the key is the US keyboard's key
// for it; 0 otherwise.
char typedCharacter(uint16_t key) {
  const char c = static_cast<char>(key & 0xFF);
  if (c < 0x20 || c > 0x7E) return 0;
  const uint8_t scan = usScanCode(c);
  // The scan code must match too, because the decoder rebuilds it from the character alone; the
  // keypad's 8 types the same character with another scan code and has to be stored in full.
  return (scan != 0 && key >> 8 == scan) ? c : 0;
}

// Runs of zero bytes (most of a saved game) and of other bytes, in turn:
// a varint count of zeros, a varint count of others and those bytes, until
// the whole is told.
void putBytes(const std::vector<uint8_t>& bytes, Bytes& out) {
  // The bytes 0 0 5 0 7 0 0 become the counts 2 and 3, then 5 0 7, then the counts 2 and 0. The
  // lone zero stays inside the run, and the total length is not written.
  size_t at = 0;
  while (at < bytes.size()) {
    size_t zeros = at;
    while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;
    // Others run until two zeros in a row, which are cheaper as a run.
    size_t others = zeros;
    while (others < bytes.size() && !(bytes[others] == 0 && (others + 1 == bytes.size() || bytes[others + 1] == 0))) {
      ++others;
    }
    putVarint(zeros - at, out);
    putVarint(others - zeros, out);
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(zeros),
               bytes.begin() + static_cast<std::ptrdiff_t>(others));
    at = others;
  }
}

bool getBytes(Decoder& in, size_t size, std::vector<uint8_t>* bytes) {
  bytes->clear();
  while (bytes->size() < size) {
    uint64_t zeros = 0, others = 0;
    const uint8_t* start = nullptr;
    // Both counts are held to what is still missing, so a damaged count cannot grow the buffer
    // past size.
    if (!in.varint(&zeros) || zeros > size - bytes->size()) return false;
    bytes->insert(bytes->end(), static_cast<size_t>(zeros), uint8_t{0});
    if (!in.varint(&others) || others > size - bytes->size() || !in.bytes(static_cast<size_t>(others), &start)) {
      return false;
    }
    bytes->insert(bytes->end(), start, start + others);
    if (zeros == 0 && others == 0) return false;  // a run that tells nothing would never end
  }
  return true;
}

void encode(const Key& key, unsigned checksBefore, uint32_t* previousScreen, Bytes& out) {
  const char typed = typedCharacter(key.key);
  const bool same = key.screen == *previousScreen;
  // checksBefore may be 3 at most (kMostChecksInKey): a higher value would run past the tag's four
  // flag bits.
  out.push_back(tag(kKey, (same ? kSameScreen : 0) | (typed ? kTypedKey : 0) | checksBefore << kChecksShift));
  if (typed) {
    out.push_back(static_cast<uint8_t>(typed));
  } else {
    out.push_back(static_cast<uint8_t>(key.key));
    out.push_back(static_cast<uint8_t>(key.key >> 8));
  }
  putVarint(key.centiseconds, out);
  if (!same) putHash(key.screen, out);
  *previousScreen = key.screen;
}

void encode(const Checks& checks, Bytes& out) {
  out.push_back(tag(kChecks, checks.answer ? kAnswerYes : 0));
  putVarint(checks.count, out);
}

void encode(const Interrupt& interrupt, Bytes& out) {
  out.push_back(tag(kInterrupt, static_cast<unsigned>(interrupt.event)));
  putVarint(interrupt.calls, out);
  if (interrupt.event == Event::CriticalError) {
    putSigned(interrupt.code, out);
    putVarint(interrupt.ax, out);
  }
}

void encode(const File& file, Bytes& out) {
  out.push_back(tag(kFile, static_cast<unsigned>(file.op)));
  // The request's table entry decides which fields are present, and decodeFile asks the same
  // entry, so nothing in the bytes marks them. Changing an entry changes the layout.
  const unsigned fields = fileRequestInfo(file.op).fields;
  if (fields & kFileName) putText(file.name, out);
  if (fields & kFileTarget) putText(file.target, out);
  if (fields & kFileHandle) putSigned(file.handle, out);
  if (fields & kFileCount) putSigned(file.count, out);
  if (fields & kFileWritten) putHash(file.written, out);
  // The result goes before the bytes read because the decoder takes their number from it.
  putSigned(file.result, out);
  if (fields & kFileBytesRead) putBytes(file.bytes, out);
  if (!(fields & kFilesFound)) return;
  putVarint(file.found.size(), out);
  for (const DosFileInfo& found : file.found) {
    putText(found.name, out);
    putVarint(found.size, out);
    putVarint(found.date, out);
    putVarint(found.time, out);
  }
}

bool decodeKey(Decoder& in, unsigned flags, uint32_t* previousScreen, Key* key) {
  if (flags & kTypedKey) {
    uint8_t c = 0;
    if (!in.byte(&c)) return false;
    // The encoder stores a character alone only when it has a scan code, so one without is
    // refused.
    const uint8_t scan = (c >= 0x20 && c <= 0x7E) ? usScanCode(static_cast<char>(c)) : 0;
    if (scan == 0) return false;
    key->key = static_cast<uint16_t>(scan << 8 | c);
  } else {
    uint8_t low = 0, high = 0;
    if (!in.byte(&low) || !in.byte(&high)) return false;
    key->key = static_cast<uint16_t>(high << 8 | low);
  }
  uint64_t centiseconds = 0;
  if (!in.varint(&centiseconds) || centiseconds > UINT32_MAX) return false;
  key->centiseconds = static_cast<uint32_t>(centiseconds);
  // Starts as the previous key's hash and is replaced only when the flag does not say the screen
  // is the same; previousScreen moves on only once the whole key was read.
  key->screen = *previousScreen;
  if (!(flags & kSameScreen) && !in.hash(&key->screen)) return false;
  *previousScreen = key->screen;
  return true;
}

bool decodeInterrupt(Decoder& in, unsigned flags, Interrupt* interrupt) {
  if (flags >= kEventKinds) return false;
  interrupt->event = static_cast<Event>(flags);
  if (!in.varint(&interrupt->calls)) return false;
  if (interrupt->event != Event::CriticalError) return true;
  uint64_t ax = 0;
  if (!in.integer(&interrupt->code) || !in.varint(&ax) || ax > 0xFFFF) return false;
  interrupt->ax = static_cast<uint16_t>(ax);
  return true;
}

bool decodeFile(Decoder& in, unsigned flags, File* file) {
  if (flags >= kFileRequests) return false;
  file->op = static_cast<FileRequest>(flags);
  const unsigned fields = fileRequestInfo(file->op).fields;
  // Reads in the order encode wrote them; the first field that fails stops the rest.
  const bool request =
      (!(fields & kFileName) || in.text(&file->name)) && (!(fields & kFileTarget) || in.text(&file->target)) &&
      (!(fields & kFileHandle) || in.integer(&file->handle)) && (!(fields & kFileCount) || in.integer(&file->count)) &&
      (!(fields & kFileWritten) || in.hash(&file->written));
  if (!request || !in.integer(&file->result)) return false;
  if (fields & kFilesFound) {
    // Each file found takes four bytes at least: a count past the file's end
    // fails when the bytes run out.
    uint64_t count = 0;
    if (!in.varint(&count)) return false;
    for (uint64_t i = 0; i < count; ++i) {
      DosFileInfo found{};
      uint64_t size = 0, date = 0, time = 0;
      if (!in.text(&found.name) || !in.varint(&size) || size > UINT32_MAX || !in.varint(&date) || date > 0xFFFF ||
          !in.varint(&time) || time > 0xFFFF) {
        return false;
      }
      found.size = static_cast<uint32_t>(size);
      found.date = static_cast<uint16_t>(date);
      found.time = static_cast<uint16_t>(time);
      file->found.push_back(std::move(found));
    }
    return true;
  }
  if (!(fields & kFileBytesRead) || file->result <= 0) return true;
  // A read never gives more than it was asked for.
  return file->result <= file->count && getBytes(in, static_cast<size_t>(file->result), &file->bytes);
}

}  // namespace

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc) {
  // Undoes the inversion at the end of the previous call, so a CRC taken over two pieces in turn
  // equals that of the whole.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = kCrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void encodeHeader(const Header& header, Bytes& out) {
  putVarint(header.monochrome ? 1u : 0u, out);
  putVarint(header.args.size(), out);
  for (const std::string& arg : header.args) putText(arg, out);
}

void encodeKey(const Key& key, unsigned checksBefore, uint32_t* previousScreen, Bytes& out) {
  encode(key, checksBefore, previousScreen, out);
}

void encodeRecord(const Record& record, uint32_t* previousScreen, Bytes& out) {
  std::visit(
      [&](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, Key>) {
          encode(r, 0, previousScreen, out);
        } else if constexpr (std::is_same_v<T, Checks> || std::is_same_v<T, Interrupt> || std::is_same_v<T, File>) {
          encode(r, out);
        } else if constexpr (std::is_same_v<T, Clock>) {
          out.push_back(tag(kClock, 0));
          putSigned(r.seconds, out);
        } else if constexpr (std::is_same_v<T, Environment>) {
          out.push_back(tag(kEnvironment, r.set ? kVariableSet : 0));
          putText(r.name, out);
          if (r.set) putText(r.value, out);
        } else if constexpr (std::is_same_v<T, Program>) {
          out.push_back(tag(kProgram, 0));
          putText(r.path, out);
          putSigned(r.status, out);
        } else if constexpr (std::is_same_v<T, Exit>) {
          out.push_back(tag(kExit, 0));
          putSigned(r.status, out);
          putHash(r.screen, out);
        } else {
          // A kind newly added to Record stops the build here until it gets a branch of its own.
          static_assert(std::is_same_v<T, Host>);
          out.push_back(tag(kHost, static_cast<unsigned>(r.question) | (r.answer ? kHostAnswerYes : 0)));
        }
      },
      record);
}

void encodeCheckpoint(uint32_t crc, bool endMark, Bytes& out) {
  out.push_back(endMark ? kEndMarkTag : kCheckpointTag);
  putHash(crc, out);
}

bool Decoder::byte(uint8_t* value) {
  if (position_ >= size_) {
    // Set only when bytes are lacking and never cleared, so a caller can tell a record cut short
    // from one with a bad value.
    ranOut_ = true;
    return false;
  }
  *value = data_[position_++];
  return true;
}

bool Decoder::bytes(size_t count, const uint8_t** start) {
  // position_ never passes size_, so the subtraction cannot wrap, while position_ + count could
  // overflow for a huge count.
  if (count > size_ - position_) {
    ranOut_ = true;
    return false;
  }
  *start = data_ + position_;
  position_ += count;
  return true;
}

bool Decoder::varint(uint64_t* value) {
  const size_t start = position_;
  uint64_t result = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    uint8_t b = 0;
    // The tenth byte holds the top bit only.
    if (!byte(&b) || (shift == 63 && b > 1)) break;
    result |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) {
      *value = result;
      return true;
    }
  }
  // Gives back the bytes already taken, so that a varint cut off after its third byte leaves the
  // position at its first.
  position_ = start;
  return false;
}

// Undoes putSigned: raw 3 gives 1 ^ -1 = -2, and raw 4 gives 2 ^ 0 = 2.
bool Decoder::wide(int64_t* value) {
  uint64_t raw = 0;
  if (!varint(&raw)) return false;
  *value = static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
  return true;
}

bool Decoder::integer(int* value) {
  const size_t start = position_;
  int64_t wideValue = 0;
  if (!wide(&wideValue)) return false;
  if (wideValue < INT_MIN || wideValue > INT_MAX) {
    position_ = start;
    return false;
  }
  *value = static_cast<int>(wideValue);
  return true;
}

bool Decoder::hash(uint32_t* value) {
  const uint8_t* start = nullptr;
  if (!bytes(4, &start)) return false;
  *value = uint32_t{start[0]} | uint32_t{start[1]} << 8 | uint32_t{start[2]} << 16 | uint32_t{start[3]} << 24;
  return true;
}

bool Decoder::text(std::string* value) {
  const size_t start = position_;
  uint64_t length = 0;
  const uint8_t* bytesStart = nullptr;
  if (!varint(&length)) return false;
  // Compared as a number first: a length past the end may not fit a size.
  if (length > size_ - position_) {
    ranOut_ = true;
    position_ = start;
    return false;
  }
  bytes(static_cast<size_t>(length), &bytesStart);
  value->assign(reinterpret_cast<const char*>(bytesStart), static_cast<size_t>(length));
  return true;
}

bool decodeHeader(Decoder& in, Header* header) {
  uint64_t flags = 0, count = 0;
  if (!in.varint(&flags) || (flags & ~kHeaderFlags) || !in.varint(&count)) return false;
  header->monochrome = flags & 1;
  header->args.clear();
  for (uint64_t i = 0; i < count; ++i) {
    std::string arg;
    // The count is not checked beforehand: each argument takes at least its length byte, so too
    // large a count fails when the bytes run out.
    if (!in.text(&arg)) return false;
    header->args.push_back(std::move(arg));
  }
  return true;
}

// On failure records and previousScreen are unchanged, but the decoder may stand in the middle of
// the record, because each read gives back only its own bytes. A caller that wants to return to
// the tag must keep its position.
bool decodeRecord(Decoder& in, uint8_t tagByte, uint32_t* previousScreen, std::vector<Record>* records) {
  const unsigned flags = tagByte >> 4;
  Record decoded;
  Record* record = &decoded;
  switch (tagByte & 0x0F) {
    case kKey: {
      Key key;
      if (!decodeKey(in, flags, previousScreen, &key)) return false;
      // Tag B1 has flags 11: 11 >> 2 = 2 checks, and the low bits 3 mean a typed key on the same
      // screen. The checks go in first because they came before the key.
      if (const unsigned checks = flags >> kChecksShift) records->push_back(Checks{false, checks});
      records->push_back(key);
      return true;
    }
    case kChecks: {
      Checks checks;
      if (flags & ~unsigned{kAnswerYes} || !in.varint(&checks.count) || checks.count == 0) return false;
      checks.answer = flags & kAnswerYes;
      *record = checks;
      break;
    }
    case kInterrupt: {
      Interrupt interrupt;
      if (!decodeInterrupt(in, flags, &interrupt)) return false;
      *record = interrupt;
      break;
    }
    case kClock: {
      Clock clock;
      if (flags != 0 || !in.wide(&clock.seconds)) return false;
      *record = clock;
      break;
    }
    case kEnvironment: {
      Environment variable;
      variable.set = flags & kVariableSet;
      if (flags & ~unsigned{kVariableSet} || !in.text(&variable.name)) return false;
      if (variable.set && !in.text(&variable.value)) return false;
      *record = std::move(variable);
      break;
    }
    case kProgram: {
      Program program;
      if (flags != 0 || !in.text(&program.path) || !in.integer(&program.status)) return false;
      *record = std::move(program);
      break;
    }
    case kFile: {
      File file;
      if (!decodeFile(in, flags, &file)) return false;
      *record = std::move(file);
      break;
    }
    case kExit: {
      Exit exit;
      if (flags != 0 || !in.integer(&exit.status) || !in.hash(&exit.screen)) return false;
      *record = exit;
      break;
    }
    case kHost: {
      // Bit 0 is the question and bit 1 the answer, so flags 3 is question 1 answered yes.
      if (flags & ~unsigned{1 | kHostAnswerYes}) return false;
      *record = Host{static_cast<HostQuestion>(flags & 1), (flags & kHostAnswerYes) != 0};
      break;
    }
    default:
      return false;
  }
  records->push_back(std::move(decoded));
  return true;
}

}  // namespace qmx::pc::journal
