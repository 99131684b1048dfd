// Writing a journal as the session goes. Every record reaches the file (is
// written, not synced) as soon as it is made, so that a session that dies
// leaves its journal up to its last record; the checkpoints come as
// format.h says, and the end mark closes the journal of a session that
// finished. Key checks answered alike in a row are written as one run.
//
// The journal must never cost the game: when the file cannot be written
// (a full disk), or would pass the largest journal (format.h), the journal
// stops there, the session goes on, and failure() says what happened from
// then on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "pc/journal/codec.h"
#include "pc/journal/format.h"

namespace qmx::pc::journal {

class Writer {
 public:
  // Creates the file or empties it; null, with what the system said, when it
  // cannot.
  static std::unique_ptr<Writer> create(const std::string& path, std::string* error);
  ~Writer();  // closes the file, without the end mark unless finish() wrote it
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void begin(const Header& header);
  void append(const Record& record);
  // From here on, whenever `wanted` answers true, a key's record is on the
  // disk (fdatasync) before append() returns, so that no key the program
  // goes on to act on is lost even to a power cut. Keys replayed from an
  // older journal need not be: it still holds them.
  void keepKeysOnDisk(std::function<bool()> wanted) { keysOnDisk_ = std::move(wanted); }
  void check(bool answer);
  void finish();

  const std::string& path() const { return path_; }
  const std::string& failure() const { return failure_; }

 private:
  Writer(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}

  void flushChecks();
  void emit(const Bytes& bytes);
  void appendCheckpoint(bool endMark, Bytes& out);
  void put(const Bytes& bytes);
  void sync();
  void close();

  std::FILE* file_;
  std::string path_;
  std::string failure_;
  size_t written_ = 0;  // bytes in the file
  uint32_t crc_ = 0;    // of the bytes since the last checkpoint
  size_t sinceCheckpoint_ = 0;
  uint32_t previousScreen_ = 0;
  Checks checks_{false, 0};  // the run of key checks not yet written
  std::function<bool()> keysOnDisk_;
};

}  // namespace qmx::pc::journal
