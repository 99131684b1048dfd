#include "pc/journal/writer.h"

#include <cerrno>
#include <cstring>

namespace qmx::pc::journal {

namespace {

constexpr size_t kCheckpointEvery = 512;

}  // namespace

std::unique_ptr<Writer> Writer::create(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<Writer>(new Writer(file, path));
}

Writer::~Writer() { close(); }

void Writer::begin(const Header& header) {
  Bytes bytes(std::begin(kMagic), std::end(kMagic));
  bytes.push_back(static_cast<uint8_t>(kVersion));
  encodeHeader(header, bytes);
  emit(bytes);
  checkpoint(false);
}

void Writer::append(const Record& record) {
  flushChecks();
  Bytes bytes;
  encodeRecord(record, &previousScreen_, bytes);
  emit(bytes);
}

void Writer::check(bool answer) {
  if (checks_.count > 0 && checks_.answer != answer) flushChecks();
  checks_.answer = answer;
  ++checks_.count;
}

void Writer::finish() {
  flushChecks();
  checkpoint(true);
  close();
}

void Writer::flushChecks() {
  if (checks_.count == 0) return;
  Bytes bytes;
  encodeRecord(checks_, &previousScreen_, bytes);
  checks_.count = 0;
  emit(bytes);
}

// Bytes of the checked stretch, and a checkpoint when it is long enough.
void Writer::emit(const Bytes& bytes) {
  crc_ = crc32(bytes.data(), bytes.size(), crc_);
  sinceCheckpoint_ += bytes.size();
  put(bytes);
  if (sinceCheckpoint_ >= kCheckpointEvery) checkpoint(false);
}

void Writer::checkpoint(bool endMark) {
  Bytes bytes;
  encodeCheckpoint(crc_, endMark, bytes);
  crc_ = 0;
  sinceCheckpoint_ = 0;
  put(bytes);
}

void Writer::put(const Bytes& bytes) {
  if (!file_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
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
