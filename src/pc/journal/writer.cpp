#include "pc/journal/writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qmx::pc::journal {

std::unique_ptr<Writer> Writer::create(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = std::strerror(errno);
    return nullptr;
  }
  // Every write goes to the file at once: nothing of a write that failed
  // waits in a buffer to follow later.
  std::setvbuf(file, nullptr, _IONBF, 0);
  return std::unique_ptr<Writer>(new Writer(file, path));
}

Writer::~Writer() { close(); }

void Writer::begin(const Header& header) {
  Bytes bytes(std::begin(kMagic), std::end(kMagic));
  bytes.push_back(static_cast<uint8_t>(kVersion));
  encodeHeader(header, bytes);
  crc_ = crc32(bytes.data(), bytes.size());
  appendCheckpoint(false, bytes);
  put(bytes);
}

void Writer::append(const Record& record) {
  Bytes bytes;
  const Key* key = std::get_if<Key>(&record);
  if (key && checks_.count > 0 && checks_.count <= kMostChecksInKey && !checks_.answer) {
    encodeKey(*key, static_cast<unsigned>(checks_.count), &previousScreen_, bytes);
    checks_.count = 0;
  } else {
    flushChecks();
    encodeRecord(record, &previousScreen_, bytes);
  }
  emit(bytes);
  if (key && keysOnDisk_ && keysOnDisk_()) sync();
}

void Writer::check(bool answer) {
  if (checks_.count > 0 && checks_.answer != answer) flushChecks();
  checks_.answer = answer;
  ++checks_.count;
}

void Writer::finish() {
  flushChecks();
  Bytes endMark;
  appendCheckpoint(true, endMark);
  put(endMark);
  close();
}

void Writer::flushChecks() {
  if (checks_.count == 0) return;
  Bytes bytes;
  encodeRecord(checks_, &previousScreen_, bytes);
  checks_.count = 0;
  emit(bytes);
}

// Bytes of the checked stretch, with the checkpoint that the stretch then
// needs in the same write: a journal cut by a crash never ends in a long
// stretch without its checkpoint, which the reader can then take for damage.
void Writer::emit(const Bytes& bytes) {
  crc_ = crc32(bytes.data(), bytes.size(), crc_);
  sinceCheckpoint_ += bytes.size();
  if (sinceCheckpoint_ < kCheckpointEvery) return put(bytes);
  Bytes withCheckpoint = bytes;
  appendCheckpoint(false, withCheckpoint);
  put(withCheckpoint);
}

void Writer::appendCheckpoint(bool endMark, Bytes& out) {
  encodeCheckpoint(crc_, endMark, out);
  crc_ = 0;
  sinceCheckpoint_ = 0;
}

void Writer::put(const Bytes& bytes) {
  if (!file_) return;
  if (bytes.size() > kLargestJournalBytes - written_) {
    failure_ = "it is as large as a journal may be (" + std::to_string(kLargestJournalBytes >> 20) + " MiB)";
    close();
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
    failure_ = std::strerror(errno);
    // The part of the write that made it is taken back: the journal ends
    // at its last whole record (a reader copes if this fails too).
    if (ftruncate(fileno(file_), static_cast<off_t>(written_)) != 0) {
      // Left as it is.
    }
    close();
    return;
  }
  written_ += bytes.size();
}

void Writer::sync() {
  if (!file_) return;
  int synced;
  while ((synced = fdatasync(fileno(file_))) != 0 && errno == EINTR) {
  }
  if (synced != 0) {
    failure_ = std::strerror(errno);
    close();
  }
}

void Writer::close() {
  if (!file_) return;
  if (std::fclose(file_) != 0 && failure_.empty()) failure_ = std::strerror(errno);
  file_ = nullptr;
}

}  // namespace qmx::pc::journal
