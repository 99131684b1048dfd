// Reading a journal: the whole file is read and checked before anything of
// it is replayed, so that a file that is not a whole journal of this version
// is refused with a clear message instead of being half replayed. Its first
// bytes are looked at first: of a file that is no journal of this version
// nothing more is read, nor of a journal past the largest (format.h).
//
// A journal without its end mark is the journal of a session that did not
// finish (the program was killed, the machine went down, the disk filled
// up): it is read up to its last whole record, and when it ends in part of
// a record, up to the write before that one. Bytes that are no record, a
// checksum that does not match or anything after the end mark make the file
// damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pc/journal/format.h"

namespace qmx::pc::journal {

struct Contents {
  Header header;
  std::vector<Record> records;
  bool finished = false;  // it ends with its end mark
  size_t cutShortAt = 0;  // where the part of a write it ends in begins; 0 for none
};

// Why a file is not replayed.
struct Refusal {
  enum class Why { unreadable, notJournal, otherVersion, damaged, badChecksum, tooLarge };
  Why why = Why::notJournal;
  uint64_t version = 0;  // otherVersion: the file's
  size_t at = 0;         // damaged: where (bytes from the start); badChecksum: from
  size_t to = 0;         // badChecksum: to
  std::string error;     // unreadable: what the system said
};

// `ignoreChecksums` is for the fuzzer, which cannot forge them.
std::variant<Contents, Refusal> parseJournal(const uint8_t* data, size_t size, bool ignoreChecksums = false);
std::variant<Contents, Refusal> readJournal(const std::string& path);

// "FILE is not a journal", "FILE is damaged at byte K", ...
std::string refusalMessage(const std::string& path, const Refusal& refusal);

}  // namespace qmx::pc::journal
