// The journal of a session: what the program observed from outside, in the
// order it observed it, and a hash of the screen at every key.
//
// The file:
//
//   magic       8 bytes "QMXJ\r\n\x1a\n" (the line ends and the Ctrl-Z show a
//               file mangled as text)
//   version     varint (kVersion)
//   header      varint flags (bit 0: a monochrome adapter), varint count of
//               the program's arguments after its name, then each as a
//               string
//   records     one tag byte each, then the record's fields
//
// A varint is an unsigned LEB128 number of at most 64 bits; signed numbers
// are zigzag varints; a string is a varint length and its bytes; a hash is 4
// bytes, least significant first. The tag's low four bits are the kind of
// record, its high four the kind's flags:
//
//   0 checkpoint  CRC-32 of every byte since the previous checkpoint (or the
//                 start of the file) up to this tag; flag 1 marks the end
//                 mark, the last bytes of a journal whose session finished.
//                 A checkpoint follows the header, and every record that
//                 ends kCheckpointEvery bytes or more after the previous
//                 checkpoint (written with it, in one go), so that damage is
//                 found before a replay starts; a reader refuses anything
//                 else after such a record. Only damage in the short stretch
//                 after the last checkpoint of a journal that did not finish
//                 goes unseen until the replay. A journal that ends in part
//                 of a write (a record, and the checkpoint written with it),
//                 as a full disk or a crash leaves it, did not finish: it is
//                 read up to the write before.
//   1 key         flag 1: the screen is the previous key's (no hash); flag 2:
//                 the key is the one that types its printable character (one
//                 byte, that character), else two bytes (character code, scan
//                 code); flags 4 and 8: 0 to 3 key checks that found no key,
//                 just before this one (they have no record of their own).
//                 Then the centiseconds since the previous key (or the
//                 start), then the screen's hash unless flag 1.
//   2 checks      flag 1: the answer. A run of that many key checks (varint,
//                 at least 1) answered alike.
//   3 interrupt   flags: the event (Ctrl-C, Ctrl-Break, critical error,
//                 hang-up). The number of calls the program made into the
//                 machine since the previous record (varint), at which the
//                 event came; a critical error adds its code (signed) and its
//                 AX (varint).
//   4 clock       the seconds (signed)
//   5 environment flag 1: the variable is set. Its name, then its value if set.
//   6 program     the program run (string) and its status (signed)
//   7 file        flags: the request. Open, create, delete, commit of a
//                 directory: the name and the result. Rename: both names and
//                 the result. Read: handle, count asked, result, then the
//                 bytes read in runs (a varint count of zero bytes, a varint
//                 count of other bytes and those bytes, again until all are
//                 told: a saved game is mostly zeros). Write: handle, count,
//                 the CRC-32 of the bytes written, result. Close, commit:
//                 handle, result. The last error: the result. Handles and
//                 results are signed. A directory search: the pattern, the
//                 result, the number of files found, then for each its name,
//                 size, date and time (varints).
//   8 exit        the status (signed) and the hash of the last screen
//   9 host        flag 1: the question (whether the host ends without
//                 warning, whether it has a command interpreter); flag 2:
//                 the answer
//
// Kinds 10 to 15 and flags a kind does not have make a file damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pc/pc.h"

namespace qmx::pc::journal {

inline constexpr uint8_t kMagic[8] = {'Q', 'M', 'X', 'J', '\r', '\n', 0x1A, '\n'};
inline constexpr uint64_t kVersion = 1;
inline constexpr size_t kCheckpointEvery = 512;

// The largest journal, 64 MiB: a reader takes no larger file (it is none of
// this program's), and the writer stops there. A session's journal grows by
// some 8 bytes a key, its key checks and screen hash with it (a game of
// 2,210 keys takes 18 KB): a day and a night of play at ten keys a second,
// 864,000 keys, takes 7 MB. A saved game loaded puts its bytes in too, its
// zeros told in runs: some 10 KB for a game in play, about 4.7 MB for the
// largest game the saved-game format holds. 64 MiB holds such a day with a
// dozen of the largest games loaded, or thousands of real ones.
inline constexpr size_t kLargestJournalBytes = size_t{64} << 20;

// What is fixed for the whole session.
struct Header {
  bool monochrome = false;
  std::vector<std::string> args;  // the program's arguments after its name

  bool operator==(const Header&) const = default;
};

// A key the program read, and the screen it was read on.
struct Key {
  uint16_t key = 0;
  uint32_t centiseconds = 0;  // since the previous key was handed over
  uint32_t screen = 0;        // hash of the video page and the cursor

  bool operator==(const Key&) const = default;
};

// Key checks in a row that gave the same answer.
struct Checks {
  bool answer = false;
  uint64_t count = 1;

  bool operator==(const Checks&) const = default;
};

enum class Event : uint8_t { CtrlC, CtrlBreak, CriticalError, Hangup };
inline constexpr int kEventKinds = 4;

// Something that came when it came, not in answer to a request: it happened
// at the program's `calls`-th call into the machine after the previous record.
struct Interrupt {
  Event event = Event::CtrlC;
  uint64_t calls = 0;
  int code = 0;     // of a critical error
  uint16_t ax = 0;  // of a critical error

  bool operator==(const Interrupt&) const = default;
};

struct Clock {
  int64_t seconds = 0;

  bool operator==(const Clock&) const = default;
};

struct Environment {
  std::string name;
  bool set = false;
  std::string value;

  bool operator==(const Environment&) const = default;
};

struct Program {
  std::string path;
  int status = 0;

  bool operator==(const Program&) const = default;
};

// The request's number is its flags, its fields those of its row in
// kFileRequestTable (pc/filerequest.h).
using pc::FileRequest;
using pc::kFileRequests;

// A DOS file request and its answer; the fields a request has not are left
// as they are.
struct File {
  FileRequest op = FileRequest::Open;
  std::string name;      // open, create, delete, commit of a directory; rename: from; search: the pattern
  std::string target;    // rename: to
  int handle = 0;        // read, write, close, commit
  int count = 0;         // read, write
  uint32_t written = 0;  // write: CRC-32 of the bytes
  int result = 0;
  std::vector<uint8_t> bytes;      // read: what was read
  std::vector<DosFileInfo> found;  // search: the files found

  bool operator==(const File&) const = default;
};

struct Exit {
  int status = 0;
  uint32_t screen = 0;

  bool operator==(const Exit&) const = default;
};

enum class HostQuestion : uint8_t { EndsWithoutWarning, HasCommandInterpreter };

// What the program asked of the host as it went.
struct Host {
  HostQuestion question = HostQuestion::EndsWithoutWarning;
  bool answer = false;

  bool operator==(const Host&) const = default;
};

using Record = std::variant<Key, Checks, Interrupt, Clock, Environment, Program, File, Exit, Host>;

}  // namespace qmx::pc::journal
