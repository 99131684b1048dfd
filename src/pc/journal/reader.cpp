#include "pc/journal/reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/journal/codec.h"

namespace qmx::pc::journal {

namespace {

Refusal refuse(Refusal::Why why, size_t at = 0) {
  Refusal refusal;
  refusal.why = why;
  refusal.at = at;
  return refusal;
}

}  // namespace

std::variant<Contents, Refusal> parseJournal(const uint8_t* data, size_t size, bool ignoreChecksums) {
  if (size < sizeof kMagic || std::memcmp(data, kMagic, sizeof kMagic) != 0) return refuse(Refusal::Why::notJournal);
  Decoder in(data, size);
  const uint8_t* magic = nullptr;
  in.bytes(sizeof kMagic, &magic);
  uint64_t version = 0;
  if (!in.varint(&version)) return refuse(Refusal::Why::damaged, in.position());
  if (version != kVersion) {
    Refusal refusal = refuse(Refusal::Why::otherVersion);
    refusal.version = version;
    return refusal;
  }
  Contents contents;
  const size_t headerAt = in.position();
  if (!decodeHeader(in, &contents.header)) return refuse(Refusal::Why::damaged, headerAt);

  size_t checked = 0;  // where the stretch of the next checkpoint begins
  uint32_t previousScreen = 0;
  while (!in.atEnd()) {
    const size_t start = in.position();
    uint8_t tag = 0;
    in.byte(&tag);
    if (tag == kCheckpointTag || tag == kEndMarkTag) {
      uint32_t crc = 0;
      if (!in.hash(&crc)) return refuse(Refusal::Why::damaged, start);
      if (!ignoreChecksums && crc32(data + checked, start - checked) != crc) {
        Refusal refusal = refuse(Refusal::Why::badChecksum, checked);
        refusal.to = start;
        return refusal;
      }
      checked = in.position();
      if (tag == kEndMarkTag) {
        if (!in.atEnd()) return refuse(Refusal::Why::damaged, in.position());
        contents.finished = true;
      }
      continue;
    }
    if (!decodeRecord(in, tag, &previousScreen, &contents.records)) return refuse(Refusal::Why::damaged, start);
    // The record that makes a stretch long is written together with the
    // checkpoint after it: a length damaged into swallowing the checkpoints
    // that follow is not taken for the end of an unfinished journal.
    if (in.position() - checked >= kCheckpointEvery &&
        (in.atEnd() || (in.data()[in.position()] != kCheckpointTag && in.data()[in.position()] != kEndMarkTag))) {
      return refuse(Refusal::Why::damaged, in.position());
    }
  }
  return contents;
}

std::variant<Contents, Refusal> readJournal(const std::string& path) {
  auto unreadable = [] {
    Refusal refusal = refuse(Refusal::Why::unreadable);
    refusal.error = std::strerror(errno);
    return refusal;
  };
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return unreadable();
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(file.get())) return unreadable();
  return parseJournal(bytes.data(), bytes.size());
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
  }
  return path + " is not a journal";
}

}  // namespace qmx::pc::journal
