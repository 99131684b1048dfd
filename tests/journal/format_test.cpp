// The journal file: every kind of record comes back as it was written, and a
// file that is not a whole journal of this version is refused, with a clear
// message, before anything of it could be replayed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "journals.h"
#include "pc/journal/codec.h"

namespace qmx::journaltest {
namespace {

using journal::Bytes;
using journal::Checks;
using journal::Contents;
using journal::Event;
using journal::File;
using journal::FileRequest;
using journal::Key;
using journal::Record;
using journal::Refusal;

File fileRecord(FileRequest op, std::string name, int handle, int count, int result, std::vector<uint8_t> bytes = {}) {
  File file;
  file.op = op;
  file.name = std::move(name);
  file.handle = handle;
  file.count = count;
  file.result = result;
  file.bytes = std::move(bytes);
  if (op == FileRequest::Rename) file.target = "NEW.QMX";
  if (op == FileRequest::Write) file.written = 0xDEADBEEF;
  return file;
}

journal::Interrupt interrupt(Event event, uint64_t calls, int code = 0, uint16_t ax = 0) {
  journal::Interrupt i;
  i.event = event;
  i.calls = calls;
  i.code = code;
  i.ax = ax;
  return i;
}

// A session's worth of every record, with the values at the edges of their
// ranges. Key checks come in the longest runs, as a session writes them.
Contents everyKind() {
  // Runs of zeros and of other bytes, longer together than the stretch
  // between two checkpoints.
  std::vector<uint8_t> saved(900, 0);
  for (size_t i = 300; i < 900; ++i) saved[i] = static_cast<uint8_t>(i * 7);
  saved[7] = 0x12;
  saved[8] = 0x34;
  saved[899] = 1;
  File search = fileRecord(FileRequest::FindFiles, "*.*", 0, 0, 2);
  search.found = {{"QUELMORD.QMX", 8547, 0x2A21, 0x5A5A}, {"WAR.QMX", UINT32_MAX, 0xFFFF, 0}};
  Contents contents;
  contents.header = {.monochrome = true, .args = {"WAR", std::string("a\0b", 3)}};
  contents.records = {
      journal::Clock{-1},
      journal::Clock{INT64_MIN},
      journal::Clock{INT64_MAX},
      Checks{false, 1},
      Key{0x1E61, 0, 0x11111111},  // 'a' on its own key: one byte
      Key{0x1E61, 7, 0x11111111},  // the same screen again: no hash
      Checks{true, 2},
      Key{0x3961, 128, 0},  // 'a' from the space bar's scan code
      Checks{false, 3},
      Key{0x4800, UINT32_MAX, 0x22222222},
      Checks{false, 4},
      Key{0xFF00, 1, 0x22222222},
      Checks{false, 1000},
      Checks{true, 1},
      Key{0x0000, 5, 0},
      interrupt(Event::CtrlC, 0),
      interrupt(Event::CtrlBreak, UINT64_MAX),
      interrupt(Event::CriticalError, 3, -7, 0xFFFF),
      interrupt(Event::Hangup, 12),
      journal::Environment{"COMSPEC", true, "/bin/sh"},
      journal::Environment{"SHELL", false, ""},
      journal::Environment{std::string("N\0", 2), true, ""},
      journal::Program{"/bin/sh", -1},
      journal::Program{"", INT_MAX},
      fileRecord(FileRequest::Open, "QUELMORD.QMX", 0, 0, 3),
      fileRecord(FileRequest::Read, "", 3, 900, 900, saved),
      fileRecord(FileRequest::Read, "", 3, 10, 3, {1, 2, 3}),
      fileRecord(FileRequest::Read, "", 3, 10, 0),
      fileRecord(FileRequest::Read, "", -1, 10, -1),
      fileRecord(FileRequest::Read, "", 3, 4, 4, {0, 0, 0, 0}),
      fileRecord(FileRequest::Read, "", 3, 5, 5, {9, 0, 9, 0, 0}),
      fileRecord(FileRequest::Close, "", 3, 0, 0),
      fileRecord(FileRequest::Create, "A:\\X.TMP", 0, 0, -1),
      fileRecord(FileRequest::Write, "", 4, 8547, 8547),
      fileRecord(FileRequest::Commit, "", 4, 0, 0),
      fileRecord(FileRequest::Rename, "OLD.QMX", 0, 0, 0),
      fileRecord(FileRequest::CommitDirectory, "NEW.QMX", 0, 0, -1),
      fileRecord(FileRequest::Delete, "X.TMP", 0, 0, -1),
      fileRecord(FileRequest::ExtendedError, "", 0, 0, 21),
      fileRecord(FileRequest::FindFiles, "*.QMX", 0, 0, -1),
      search,
      journal::Host{journal::HostQuestion::EndsWithoutWarning, true},
      journal::Host{journal::HostQuestion::HasCommandInterpreter, false},
      Checks{false, 2},
      journal::Exit{INT_MIN, 0x33333333},
  };
  contents.finished = true;
  return contents;
}

class JournalFiles : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }

  Bytes bytesOf(const Contents& contents) {
    writeJournal(path("made.qmj"), contents);
    std::ifstream in(path("made.qmj"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  scenario::TempDir dir_;
};

TEST_F(JournalFiles, EveryRecordComesBackAsWritten) {
  const Contents written = everyKind();
  writeJournal(path("all.qmj"), written);
  const Contents read = contentsOf(path("all.qmj"));
  EXPECT_EQ(read.header, written.header);
  EXPECT_TRUE(read.finished);
  ASSERT_EQ(read.records.size(), written.records.size());
  for (size_t i = 0; i < written.records.size(); ++i)
    EXPECT_TRUE(read.records[i] == written.records[i]) << "record " << i;
}

// Whatever single byte of a journal is changed, the change is found before
// a replay: the file is refused; or (the end mark turned into a checkpoint)
// read as the journal of a session that did not finish, with the same
// records; or, where a record after the last checkpoint now runs past the
// end, which is how a journal cut off in the middle of a write ends, read
// as cut short there, with the records before it.
TEST_F(JournalFiles, NoChangedByteGoesUnnoticed) {
  const Contents written = everyKind();
  const Bytes bytes = bytesOf(written);
  for (size_t at = 0; at < bytes.size(); ++at) {
    for (uint8_t flip : {0x01, 0x10, 0x80, 0xFF}) {
      Bytes changed = bytes;
      changed[at] ^= flip;
      auto read = journal::parseJournal(changed.data(), changed.size());
      const Contents* contents = std::get_if<Contents>(&read);
      if (!contents) continue;
      EXPECT_FALSE(contents->finished) << "byte " << at << " ^ " << int(flip);
      if (contents->cutShortAt == 0) {
        EXPECT_TRUE(contents->records == written.records) << "byte " << at << " ^ " << int(flip);
        continue;
      }
      EXPECT_LE(contents->cutShortAt, at) << "byte " << at << " ^ " << int(flip);
      EXPECT_TRUE(std::equal(contents->records.begin(), contents->records.end(), written.records.begin()))
          << "byte " << at << " ^ " << int(flip);
    }
  }
}

// A journal cut anywhere after its header (a full disk, a crash in the
// middle of a write) is read, never refused: the first records of the whole,
// up to the last write before the cut (or, where what is left of the cut
// write could be a damaged end mark, up to the last checkpoint).
TEST_F(JournalFiles, ACutJournalIsReadUpToTheWriteBeforeTheCut) {
  const Contents written = everyKind();
  const Bytes bytes = bytesOf(written);
  Contents headerOnly;
  headerOnly.header = written.header;
  const size_t headerEnd = bytesOf(headerOnly).size() - 5;  // then its checkpoint
  size_t recordsRead = 0;
  for (size_t size = headerEnd; size < bytes.size(); ++size) {
    auto read = journal::parseJournal(bytes.data(), size);
    const Contents* contents = std::get_if<Contents>(&read);
    ASSERT_NE(contents, nullptr) << "cut at " << size << ": " << journal::refusalMessage("J", std::get<Refusal>(read));
    EXPECT_FALSE(contents->finished) << size;
    ASSERT_LE(contents->records.size(), written.records.size()) << size;
    recordsRead = contents->records.size();
    for (size_t i = 0; i < contents->records.size(); ++i) {
      EXPECT_TRUE(contents->records[i] == written.records[i]) << "cut at " << size << ", record " << i;
    }
  }
  EXPECT_EQ(recordsRead, written.records.size()) << "cut in the end mark";
}

TEST_F(JournalFiles, RefusedFilesSayWhy) {
  const Bytes magic(std::begin(journal::kMagic), std::end(journal::kMagic));
  Contents empty;
  const Bytes header = bytesOf(empty);  // magic, version, header, checkpoint
  auto with = [](Bytes bytes, std::initializer_list<uint8_t> more) {
    bytes.insert(bytes.end(), more);
    return bytes;
  };
  Bytes badChecksum = header;
  badChecksum.back() ^= 1;
  Bytes finished = header;
  journal::encodeCheckpoint(0, true, finished);
  const size_t end = header.size();
  const struct {
    const char* what;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"an empty file", {}, "J is not a journal"},
      {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "J is not a journal"},
      {"half a magic", Bytes(magic.begin(), magic.begin() + 4), "J is not a journal"},
      {"a later version", with(magic, {2}), "J is journal version 2; this program reads version 1"},
      {"a far version", with(magic, {0xAC, 0x02}), "J is journal version 300; this program reads version 1"},
      {"no version", magic, "J is damaged at byte 8"},
      {"no header", with(magic, {1}), "J is damaged at byte 9"},
      {"unknown header flags", with(magic, {1, 2, 0}), "J is damaged at byte 9"},
      {"an argument cut short", with(magic, {1, 0, 1, 5, 'W', 'A'}), "J is damaged at byte 9"},
      {"a record of no kind", with(header, {0x0A}), "J is damaged at byte " + std::to_string(end)},
      {"a flag the kind has not", with(header, {0x24, 0}), "J is damaged at byte " + std::to_string(end)},
      {"a run of no key checks", with(header, {0x02, 0}), "J is damaged at byte " + std::to_string(end)},
      {"a typed key no key types", with(header, {0x21, 0x07, 0}), "J is damaged at byte " + std::to_string(end)},
      {"a read of more than asked", with(header, {0x27, 6, 4, 6, 0, 3, 1, 2, 3}),
       "J is damaged at byte " + std::to_string(end)},
      {"read bytes that run past the read", with(header, {0x27, 6, 4, 4, 0, 3, 1, 2, 3}),
       "J is damaged at byte " + std::to_string(end)},
      {"a number past 64 bits", with(header, {0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       "J is damaged at byte " + std::to_string(end)},
      {"a bad checksum", badChecksum, "J is damaged between bytes 0 and " + std::to_string(end - 5)},
      {"bytes after the end mark", with(finished, {0x04, 0}), "J is damaged at byte " + std::to_string(end + 5)},
  };
  for (const auto& c : cases) {
    auto read = journal::parseJournal(c.bytes.data(), c.bytes.size());
    const Refusal* refusal = std::get_if<Refusal>(&read);
    ASSERT_NE(refusal, nullptr) << c.what;
    EXPECT_EQ(journal::refusalMessage("J", *refusal), c.message) << c.what;
  }
}

TEST_F(JournalFiles, FilesThatCannotBeReadAreRefused) {
  auto refusal = [](const std::string& name) {
    auto read = journal::readJournal(name);
    return std::holds_alternative<Refusal>(read) ? journal::refusalMessage(name, std::get<Refusal>(read)) : "";
  };
  EXPECT_EQ(refusal(path("none.qmj")), "cannot read " + path("none.qmj") + ": No such file or directory");
  EXPECT_EQ(refusal(dir_.path().string()), "cannot read " + dir_.path().string() + ": Is a directory");
}

// Of a file that is no journal only the first bytes are read, however long
// it is; a journal is read no further than the largest a journal may be,
// where its writer stops.
TEST_F(JournalFiles, ReadingStopsAtTheFirstBytesOrAtTheLargestJournal) {
  auto refusal = [](const std::string& name) {
    auto read = journal::readJournal(name);
    return std::holds_alternative<Refusal>(read) ? journal::refusalMessage(name, std::get<Refusal>(read)) : "";
  };
  if (std::filesystem::exists("/dev/zero")) {
    EXPECT_EQ(refusal("/dev/zero"), "/dev/zero is not a journal");
  }

  const File megabyte = fileRecord(FileRequest::Read, "", 3, 1 << 20, 1 << 20, Bytes(1 << 20, 0x5A));
  std::string error;
  auto writer = journal::Writer::create(path("long.qmj"), &error);
  ASSERT_TRUE(writer) << error;
  writer->begin({});
  for (size_t megabytes = 0; megabytes <= journal::kLargestJournalBytes >> 20; ++megabytes) writer->append(megabyte);
  writer->finish();
  EXPECT_EQ(writer->failure(), "it is as large as a journal may be (64 MiB)");
  EXPECT_LE(std::filesystem::file_size(path("long.qmj")), journal::kLargestJournalBytes);
  EXPECT_EQ(refusal(path("long.qmj")), "");

  std::filesystem::resize_file(path("long.qmj"), journal::kLargestJournalBytes + 1);
  EXPECT_EQ(refusal(path("long.qmj")), path("long.qmj") + " is larger than a journal may be (64 MiB)");
}

// A journal that cannot be written stops there, and says so; the session
// goes on (the layer tests show the game playing to its end).
TEST_F(JournalFiles, AFullDiskStopsTheJournal) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  auto writer = journal::Writer::create("/dev/full", &error);
  ASSERT_TRUE(writer) << error;
  writer->begin({});
  writer->append(journal::Clock{1});
  writer->finish();
  EXPECT_EQ(writer->failure(), "No space left on device");
}

}  // namespace
}  // namespace qmx::journaltest
