#include "pc/journal/reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "pc/journal/codec.h"

namespace qmx::pc::journal {

namespace {

// The magic and the longest version number.
constexpr size_t kStartBytes = sizeof kMagic + 10;
// A checkpoint's tag and checksum.
constexpr size_t kCheckpointBytes = 5;

Refusal refuse(Refusal::Why why, size_t at = 0) {
  Refusal refusal;
  refusal.why = why;
  refusal.at = at;
  return refusal;
}

// What the first bytes say against the file: not a journal, or one of
// another version. Nothing when they may start a journal of this one.
std::optional<Refusal> refusedStart(const uint8_t* data, size_t size) {
  if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return refuse(Refusal::Why::notJournal);
  Decoder in(data + sizeof kMagic, size - sizeof kMagic);
  uint64_t version = 0;
  if (!in.varint(&version) || version == kVersion) return std::nullopt;
  Refusal refusal = refuse(Refusal::Why::otherVersion);
  refusal.version = version;
  return refusal;
}

bool isCheckpoint(uint8_t tag) { return tag == kCheckpointTag || tag == kEndMarkTag; }

// Whether the file ends in an end mark that checks: the checksum of a
// stretch that begins at `from` or after a checkpoint since. The writer
// keeps the stretch an end mark closes short (format.h), so only so many
// starts are tried.
bool endsInEndMark(const uint8_t* data, size_t size, size_t from, bool ignoreChecksums) {
  if (size < from + kCheckpointBytes || data[size - kCheckpointBytes] != kEndMarkTag) return false;
  if (ignoreChecksums) return true;
  const size_t mark = size - kCheckpointBytes;
  const uint8_t* stored = data + mark + 1;
  const uint32_t crc =
      uint32_t{stored[0]} | uint32_t{stored[1]} << 8 | uint32_t{stored[2]} << 16 | uint32_t{stored[3]} << 24;
  for (size_t start = std::max(from, mark - std::min(mark, kCheckpointEvery)); start <= mark; ++start) {
    const bool afterCheckpoint = start >= from + kCheckpointBytes && isCheckpoint(data[start - kCheckpointBytes]);
    if ((start == from || afterCheckpoint) && crc32(data + start, mark - start) == crc) return true;
  }
  return false;
}

}  // namespace

std::variant<Contents, Refusal> parseJournal(const uint8_t* data, size_t size, bool ignoreChecksums) {
  if (std::optional<Refusal> refusal = refusedStart(data, size)) return *refusal;
  if (size > kLargestJournalBytes) return refuse(Refusal::Why::tooLarge);
  Decoder in(data, size);
  const uint8_t* magic = nullptr;
  in.bytes(sizeof kMagic, &magic);
  uint64_t version = 0;
  if (!in.varint(&version)) return refuse(Refusal::Why::damaged, in.position());
  Contents contents;
  const size_t headerAt = in.position();
  if (!decodeHeader(in, &contents.header)) return refuse(Refusal::Why::damaged, headerAt);
  const size_t headerEnd = in.position();

  // The writer writes a record at a time, with the checkpoint that a record
  // making a long stretch owes: a write cut off is dropped whole. The end
  // mark is a write of its own, the last: a file that ends in one that
  // checks was not cut off, and a record in it that runs past the end is
  // damaged (a length, most likely). A file that only seems to end in one
  // may be a cut journal, or a finished one damaged after its last
  // checkpoint: of such a file only the records checked are read.
  size_t checked = 0;  // where the stretch of the next checkpoint begins
  size_t recordsChecked = 0;
  auto cutShort = [&](size_t writeAt, size_t recordsBefore, size_t damagedAt) -> std::variant<Contents, Refusal> {
    if (endsInEndMark(data, size, checked, ignoreChecksums)) return refuse(Refusal::Why::damaged, damagedAt);
    if (data[size - kCheckpointBytes] == kEndMarkTag) {
      writeAt = std::max(checked, headerEnd);
      recordsBefore = recordsChecked;
    }
    contents.records.resize(recordsBefore);
    contents.cutShortAt = writeAt;
    return std::move(contents);
  };
  size_t writeAt = in.position();
  size_t recordsBefore = 0;
  bool owesCheckpoint = false;
  uint32_t previousScreen = 0;
  while (!in.atEnd()) {
    const size_t start = in.position();
    if (!owesCheckpoint) {
      writeAt = start;
      recordsBefore = contents.records.size();
    }
    uint8_t tag = 0;
    in.byte(&tag);
    if (isCheckpoint(tag)) {
      uint32_t crc = 0;
      if (!in.hash(&crc)) return cutShort(writeAt, recordsBefore, start);
      if (!ignoreChecksums && crc32(data + checked, start - checked) != crc) {
        Refusal refusal = refuse(Refusal::Why::badChecksum, checked);
        refusal.to = start;
        return refusal;
      }
      checked = in.position();
      recordsChecked = contents.records.size();
      owesCheckpoint = false;
      if (tag == kEndMarkTag) {
        if (!in.atEnd()) return refuse(Refusal::Why::damaged, in.position());
        contents.finished = true;
      }
      continue;
    }
    // A length damaged into swallowing the checkpoints that follow is not
    // taken for the end of an unfinished journal.
    if (owesCheckpoint) return refuse(Refusal::Why::damaged, start);
    if (!decodeRecord(in, tag, &previousScreen, &contents.records)) {
      if (in.ranOut()) return cutShort(writeAt, recordsBefore, start);
      return refuse(Refusal::Why::damaged, start);
    }
    owesCheckpoint = in.position() - checked >= kCheckpointEvery;
  }
  if (owesCheckpoint) return cutShort(writeAt, recordsBefore, in.position());
  return contents;
}

std::variant<Contents, Refusal> readJournal(const std::string& path) {
  auto unreadable = [](int error) {
    Refusal refusal = refuse(Refusal::Why::unreadable);
    refusal.error = std::strerror(error);
    return refusal;
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return unreadable(errno);
  std::vector<uint8_t> bytes(kStartBytes);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file.get()));
  if (std::ferror(file.get())) return unreadable(errno);
  if (std::optional<Refusal> refusal = refusedStart(bytes.data(), bytes.size())) return *refusal;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (got > kLargestJournalBytes - bytes.size()) return refuse(Refusal::Why::tooLarge);
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) return unreadable(errno);
  // The records take more memory than their bytes.
  try {
    return parseJournal(bytes.data(), bytes.size());
  } catch (const std::bad_alloc&) {
    return unreadable(ENOMEM);
  }
}

std::string refusalMessage(const std::string& path, const Refusal& refusal) {
  switch (refusal.why) {
    case Refusal::Why::unreadable:
      return "cannot read " + path + ": " + refusal.error;
    case Refusal::Why::notJournal:
      return path + " is not a journal";
    case Refusal::Why::otherVersion:
      return path + " is journal version " + std::to_string(refusal.version) + "; this program reads version " +
             std::to_string(kVersion);
    case Refusal::Why::damaged:
      return path + " is damaged at byte " + std::to_string(refusal.at);
    case Refusal::Why::badChecksum:
      return path + " is damaged between bytes " + std::to_string(refusal.at) + " and " + std::to_string(refusal.to);
    case Refusal::Why::tooLarge:
      return path + " is larger than a journal may be (" + std::to_string(kLargestJournalBytes >> 20) + " MiB)";
  }
  return path + " is not a journal";
}

}  // namespace qmx::pc::journal
