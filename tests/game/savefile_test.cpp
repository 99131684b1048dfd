// Saved games on disk through the DOS file layer: names, the trip there and
// back, files refused without harm to the running game, read errors, and
// saves that fail without losing the previous one.
#include "game/savefile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/handlers.h"
#include "game/savefile_format.h"
#include "game/state.h"
#include "pc/headless.h"
#include "screens/fixture.h"

namespace qmx::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A headless machine whose n-th file read (counted from 1) fails with a read
// fault.
class FaultyReads : public pc::HeadlessBackend {
 public:
  // Zero means no read fails: `reads` is raised before it is compared, so the first read already
  // counts as 1.
  int failingRead = 0;
  int reads = 0;
  // The counter moves only for reads, because && skips the increment for other operations.
  // Everything else goes on to the base class, so faults set with injectFault still work on this
  // machine.
  int injectedFault(FileOp op) override {
    if (op == FileOp::Read && ++reads == failingRead) return pc::kDosReadFault;
    return HeadlessBackend::injectedFault(op);
  }
};

// Runs the save and load calls against real files in a temporary directory of its own, with the
// keyboard, screen and sound of a headless machine.
class SaveFiles : public ScreensTest {
 protected:
  // The base class sets up its own machine first; this one then replaces it, and `machine` is
  // pointed at the new one so that the inherited helpers watch the right screen and tones.
  void SetUp() override {
    ScreensTest::SetUp();
    disk = static_cast<FaultyReads*>(pc::installBackend(std::make_unique<FaultyReads>()));
    machine = disk;
    pc::setCriticalErrorHandler(EMdiskerror);
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/qmx-savefile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    home = fs::current_path();
    // Names such as GAME.QMX carry no directory, so the working directory decides where they land.
    fs::current_path(dir);
    buildGalaxy(1);
    // Every player of a real game has a home and a base.
    for (int16_t p : {1, 2}) players[p]->homeSystem = players[p]->baseSystem = static_cast<int16_t>(p - 1);
    startLibrary();
  }

  // Steps out of the directory before deleting it, so the process isn't left in a place that no
  // longer exists.
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
    ScreensTest::TearDown();
  }

  // EFname edits the name in place and may append ".QMX", so it gets a buffer of the full
  // kFileNameSize and not the caller's text.
  static int16_t save(const char* raw) {
    char name[kFileNameSize];
    std::snprintf(name, sizeof name, "%s", raw);
    EFname(name);
    return EFsave(name);
  }
  static int16_t load(const char* raw) {
    char name[kFileNameSize];
    std::snprintf(name, sizeof name, "%s", raw);
    EFname(name);
    return EFload(name);
  }

  // A file that can't be opened gives an empty vector, which then fails the comparison with the
  // expected bytes.
  Bytes fileBytes(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Replaces the whole content. The stream is a temporary, closed at the end of the statement, so
  // the bytes are in the file when this returns.
  void writeFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Sorted because a directory is listed in no fixed order. Subdirectories are included, so a
  // stray temporary file or folder shows up in the comparison.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool onScreen(const std::string& text) const { return machine->screenText().find(text) != std::string::npos; }

  // The same object as `machine`, kept under its own type to reach the read counter. The backend
  // is owned elsewhere and must not be deleted here.
  FaultyReads* disk = nullptr;
  fs::path dir;
  fs::path home;
};

// The extension is looked for only after the last separator: "old.d/war" has a dot in its
// directory and still gets ".QMX", while "war." counts as having one. At the limit, 75 + 4 = 79
// characters fit, but 76 + 4 = 80 do not, and that name stays without an extension.
TEST(FileNames, UpperCasedWithTheDefaultExtensionWhenTheyHaveNone) {
  const std::string room(75, 'x');  // with ".QMX" exactly 79 characters
  const std::string full(76, 'x');  // no room left for ".QMX"
  struct Case {
    std::string name;
    std::string expected;
  };
  const Case cases[] = {
      {"game", "GAME.QMX"},
      {"a:\\saves\\war", "A:\\SAVES\\WAR.QMX"},
      {"war.dat", "WAR.DAT"},
      {"war.", "WAR."},
      {"old.d/war", "OLD.D/WAR.QMX"},
      {"b:war", "B:WAR.QMX"},
      {room, std::string(75, 'X') + ".QMX"},
      {full, std::string(76, 'X')},
  };
  for (const Case& c : cases) {
    char name[kFileNameSize];
    std::snprintf(name, sizeof name, "%s", c.name.c_str());
    EFname(name);
    EXPECT_EQ(std::string(name), c.expected) << c.name;
  }
}

TEST_F(SaveFiles, GameComesBackByteForByte) {
  const Bytes running = encodeGame();
  ASSERT_EQ(save("game"), 1);
  EXPECT_EQ(files(), std::vector<std::string>{"GAME.QMX"}) << "nothing left beside it";
  EXPECT_EQ(fileBytes("GAME.QMX"), running);

  // Disturbs the header, a player and the fleet list, so a load that restored only some parts
  // would be noticed.
  gameTurn = 99;
  FleetDelete(fleetHead);
  players[1]->score = 5;
  ASSERT_EQ(load("game"), 1);
  EXPECT_EQ(encodeGame(), running);
  // Saving once more shows that the loaded game gives the same file again, not just the same state
  // in memory.
  ASSERT_EQ(save("again"), 1);
  EXPECT_EQ(fileBytes("AGAIN.QMX"), running);
  EXPECT_TRUE(machine->tones().empty()) << "no message on the way";
}

TEST_F(SaveFiles, RefusedFilesLeaveTheRunningGameAsItWas) {
  const Bytes saved = encodeGame();
  // One more record than playerCount, because Neutral is stored ahead of the players.
  const size_t systemsAt = 42 + 2587 * (playerCount + 1);
  const size_t fleetsAt = systemsAt + 93 * systemCount;
  auto put16 = [](Bytes& b, size_t at, int value) {
    b[at] = static_cast<uint8_t>(value & 0xff);
    b[at + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
  };
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* message;
  };
  // The player gets the same message for every kind of damage, unlike the detailed reasons
  // decodeGame gives. The last case has no damage function, and that empty std::function means the
  // file isn't written at all.
  const Case cases[] = {
      {"a text file",
       [](Bytes& b) {
         b.assign({'H', 'e', 'l', 'l', 'o'});
       },
       "GAME.QMX is not a game file"},
      {"ends in the header", [](Bytes& b) { b.resize(41); }, "GAME.QMX is not a game file"},
      {"ends in a player", [](Bytes& b) { b.resize(42 + 2587); }, "GAME.QMX is not a game file"},
      {"ends in a system", [&](Bytes& b) { b.resize(fleetsAt - 1); }, "GAME.QMX is not a game file"},
      {"seven players", [&](Bytes& b) { put16(b, 28, 7); }, "GAME.QMX is not a game file"},
      {"owner out of range", [&](Bytes& b) { put16(b, systemsAt + 21, 9); }, "GAME.QMX is not a game file"},
      {"fleet bound nowhere", [&](Bytes& b) { put16(b, fleetsAt + 8, 32); }, "GAME.QMX is not a game file"},
      {"route off the map", [&](Bytes& b) { put16(b, fleetsAt + 74, -5); }, "GAME.QMX is not a game file"},
      {"no such file", nullptr, "Cannot load GAME.QMX"},
  };
  for (const Case& c : cases) {
    // Removing a file that isn't there is no error, so this also works in the first round.
    fs::remove(dir / "GAME.QMX");
    if (c.damage) {
      Bytes bytes = saved;
      c.damage(bytes);
      writeFile("GAME.QMX", bytes);
    }
    machine->clearTones();
    // One key closes the one expected message. With none queued the load would wait for input.
    machine->pushKeys("{Enter}");
    EXPECT_EQ(load("game"), 0) << c.what;
    EXPECT_TRUE(onScreen(c.message)) << c.what;
    EXPECT_EQ(buzzes(), 1) << c.what;
    EXPECT_EQ(encodeGame(), saved) << c.what;
  }
}

// The fleets of a file have no count: a file that goes on past the largest
// game the format holds is refused as it is read, however large it is, and
// the running game stays.
TEST_F(SaveFiles, AFileLargerThanTheLargestGameIsRefused) {
  const Bytes saved = encodeGame();
  const size_t fleetsAt = 42 + 2587 * (playerCount + 1) + 93 * systemCount;
  // The last kFleetBytes of `saved` are copied below as a fleet, which needs at least one fleet in
  // the file.
  ASSERT_GT(saved.size(), fleetsAt);
  Bytes largest = saved;
  // Copies of the last fleet are added until the file holds exactly kLargestGameFleets. The source
  // is `saved`, not `largest`, because inserting a vector's own range into itself is not allowed.
  while (largest.size() < fleetsAt + size_t{kFleetBytes} * kLargestGameFleets) {
    largest.insert(largest.end(), saved.end() - kFleetBytes, saved.end());
  }
  Bytes tooMany = largest;
  tooMany.insert(tooMany.end(), saved.end() - kFleetBytes, saved.end());

  writeFile("GAME.QMX", tooMany);
  machine->pushKeys("{Enter}");
  ASSERT_EQ(load("game"), 0);
  EXPECT_TRUE(onScreen("GAME.QMX is not a game file"));
  EXPECT_EQ(encodeGame(), saved);

  // Sparse: the disk holds a few bytes of it.
  writeFile("HUGE.QMX", saved);
  // 3 << 30 is 3221225472 bytes, more than a signed 32-bit size can hold. The uintmax_t keeps the
  // shift itself from overflowing an int.
  fs::resize_file(dir / "HUGE.QMX", uintmax_t{3} << 30);
  machine->pushKeys("{Enter}");
  EXPECT_EQ(load("huge"), 0);
  EXPECT_TRUE(onScreen("HUGE.QMX is not a game file"));
  EXPECT_EQ(encodeGame(), saved);
  fs::remove(dir / "HUGE.QMX");

  // Exactly the largest number of fleets is still accepted. This comes last because it replaces
  // the running game that the refusals above are compared with.
  writeFile("GAME.QMX", largest);
  EXPECT_EQ(load("game"), 1);
  EXPECT_EQ(encodeGame(), largest);
}

TEST_F(SaveFiles, TrailingFleetFragmentIsDroppedSilently) {
  const Bytes saved = encodeGame();
  Bytes bytes = saved;
  // One byte short of a fleet record. Its 0xff bytes would make no valid fleet, so the fragment
  // has to be dropped before its fields are checked.
  bytes.insert(bytes.end(), 141, 0xff);
  writeFile("GAME.QMX", bytes);
  gameTurn = 1;
  ASSERT_EQ(load("game"), 1);
  EXPECT_EQ(encodeGame(), saved);
  EXPECT_TRUE(machine->tones().empty());
}

TEST_F(SaveFiles, ReadErrorKeepsOnlyAWholeGameReadBeforeIt) {
  const Bytes saved = encodeGame();
  writeFile("GAME.QMX", saved);
  // One read takes the 26 bytes of text, and the rest is read in blocks of 142, rounded up. With
  // 300 bytes after the text, (300 + 141) / 142 = 3, so read number 4 is the last that brings
  // data.
  const int lastDataRead = 1 + static_cast<int>((saved.size() - 26 + 141) / 142);
  struct Case {
    int failingRead;
    int result;
    const char* message;
  };
  // A fault in the text looks like a wrong text, so the file is called no game file. Later faults
  // are named as read errors, and the game is kept only if the header, players and systems were
  // already complete.
  const Case cases[] = {
      {1, 0, "GAME.QMX is not a game file"},             // the game file text
      {2, 0, "Error reading file GAME.QMX"},             // among the header and players
      {lastDataRead, 1, "Error reading file GAME.QMX"},  // among the fleets
  };
  for (const Case& c : cases) {
    // The handler shows its box only while this is 0, so a leftover 1 would hide the box this case
    // waits for.
    diskErrorSeen = 0;
    disk->reads = 0;
    disk->failingRead = c.failingRead;
    machine->clearTones();
    machine->pushKeys("{Enter}{Enter}");  // the box, then the message
    EXPECT_EQ(load("game"), c.result) << c.failingRead;
    EXPECT_EQ(machine->scriptLeft(), 0u) << c.failingRead;
    EXPECT_TRUE(onScreen(c.message)) << c.failingRead;
    EXPECT_EQ(buzzes(), 2) << c.failingRead;
    EXPECT_EQ(diskErrorSeen, 0) << c.failingRead << ": the next failure is told again";
    // After a refused load this is still the old game; after the partial one it is a shorter game
    // whose bytes are the beginning of the saved file.
    const Bytes running = encodeGame();
    if (c.result == 0) {
      EXPECT_EQ(running, saved) << c.failingRead;
    } else {
      // The fleets before the failing read stand.
      ASSERT_LT(running.size(), saved.size());
      EXPECT_TRUE(std::equal(running.begin(), running.end(), saved.begin()));
    }
    writeFile("GAME.QMX", saved);
    // The fault doesn't strike again here: `reads` has already passed failingRead and isn't set
    // back to 0 until the next case.
    load("game");  // back to the whole game
  }
}

TEST_F(SaveFiles, FailedSaveIsToldOnceAndKeepsThePreviousSave) {
  using Op = pc::Backend::FileOp;
  ASSERT_EQ(save("game"), 1);
  const Bytes previous = fileBytes("GAME.QMX");
  // Makes the new save differ from the old one, so the file's bytes tell which of the two is in
  // place.
  gameTurn = 50;
  const Bytes next = encodeGame();
  // A plain file where a directory is needed, and below it a directory where the save file should
  // go. Both stay for all cases and are part of the expected listing.
  writeFile("NOTADIR", {'x'});
  fs::create_directory(dir / "FOLDER.QMX");
  const std::string tooLong(76, 'y');
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::vector<std::string> shown;  // box lines or the message
    // The directory could not be committed after the rename: the new save
    // is in place, whole, but may not survive a power cut.
    bool renamed = false;
  };
  // The returned lambda outlives this call, so `op` and `code` are captured by value.
  auto fault = [&](Op op, int code) { return [=, this] { machine->injectFault(op, code); }; };
  // Faults of the drive bring up the critical-error box, titled with drive C for a name without a
  // drive letter and A for "a:". Names that merely can't be written give the "Cannot save"
  // message. For the long name only the first 60 letters are looked for.
  const Case cases[] = {
      {"game", fault(Op::Commit, pc::kDosWriteFault), {"Error─on─Drive─C", " Write fault "}},
      {"game", fault(Op::Close, pc::kDosGeneralFailure), {"Error─on─Drive─C", " General failure "}},
      {"game", fault(Op::Rename, pc::kDosWriteProtected), {"Error─on─Drive─C", " Disk is write-protected "}},
      {"game", fault(Op::CommitDirectory, pc::kDosWriteFault), {"Error─on─Drive─C", " Write fault "}, true},
      {"a:\\saves\\war", [] {}, {"Error─on─Drive─A", " Drive not ready "}},
      {"game",
       [&] { machine->injectFault(pc::Backend::FileOp::Create, pc::kDosGeneralFailure); },
       {"Error─on─Drive─C", " General failure "}},
      {"game",
       [&] { machine->injectFault(pc::Backend::FileOp::Write, pc::kDosWriteFault); },
       {"Error─on─Drive─C", " Write fault "}},
      {"notadir\\game", [] {}, {"Cannot save NOTADIR\\GAME.QMX"}},
      {"folder", [] {}, {"Cannot save FOLDER.QMX"}},
      {tooLong, [] {}, {"Cannot save " + std::string(60, 'Y')}},
  };
  for (const Case& c : cases) {
    // Clears the screen of the previous case; otherwise onScreen could find an old box and pass.
    resetWindowState();
    startLibrary();
    // Puts the old save back, which matters after the case that fails once the rename is done and
    // so leaves the new one.
    writeFile("GAME.QMX", previous);
    machine->clearTones();
    c.arrange();
    machine->pushKeys("{Enter}");
    EXPECT_EQ(save(c.name.c_str()), 0) << c.name;
    EXPECT_EQ(machine->scriptLeft(), 0u) << c.name;
    EXPECT_EQ(buzzes(), 1) << c.name << ": one failure, one box or message";
    for (const std::string& text : c.shown) EXPECT_TRUE(onScreen(text)) << c.name << ": " << text;
    EXPECT_EQ(diskErrorSeen, 0) << c.name;
    // The save reports failure in every case, yet after a failed directory commit the file already
    // holds the new game.
    EXPECT_EQ(fileBytes("GAME.QMX"), c.renamed ? next : previous) << c.name;
    // No temporary file may be left after a failure either.
    EXPECT_EQ(files(), (std::vector<std::string>{"FOLDER.QMX", "GAME.QMX", "NOTADIR"})) << c.name;
  }
}

// A save killed at any moment (SIGKILL: the program never gets control
// back) leaves the old file or the new one, whole, and at most the
// temporary file beside it, which the next save overwrites.
TEST_F(SaveFiles, ASaveKilledAtAnyMomentLeavesAWholeFile) {
  const Bytes shorter = encodeGame();
  // Forty extra fleets make the two games differ in length, so a file cut short or mixed from both
  // matches neither.
  Bytes longer = shorter;
  for (int copy = 0; copy < 40; ++copy) longer.insert(longer.end(), shorter.end() - kFleetBytes, shorter.end());
  // Both have to be games the decoder accepts. The cast gives the two pointers one type, which the
  // braced list needs.
  for (const Bytes* bytes : {&shorter, static_cast<const Bytes*>(&longer)}) {
    SavedGame game;
    ASSERT_EQ(decodeGame(bytes->data(), bytes->size(), &game, nullptr), DecodeResult::ok);
  }
  // The file exists before the first kill, so there is a whole save to find even if a child dies
  // before finishing one.
  ASSERT_TRUE(writeGameFile("CRASH.QMX", shorter));

  std::mt19937 random(20240611);
  for (int round = 0; round < 150; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Never returns, so the child doesn't run on into the rest of the test. It switches between
      // the two games, and most kills therefore fall somewhere inside a save.
      for (unsigned n = 0;; ++n) writeGameFile("CRASH.QMX", n % 2 == 0 ? longer : shorter);
    }
    // Waits between 0 and 2999 microseconds, so the kills fall at different points of a save. The
    // fixed seed repeats the same waits.
    usleep(static_cast<useconds_t>(random() % 3000));
    kill(child, SIGKILL);
    int status = 0;
    // The files are looked at only after the child is gone, when nothing can change them any more.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const Bytes found = fileBytes("CRASH.QMX");
    ASSERT_TRUE(found == shorter || found == longer) << "round " << round << ": " << found.size() << " bytes";
    const std::vector<std::string> names = files();
    ASSERT_TRUE(names == std::vector<std::string>{"CRASH.QMX"} ||
                names == (std::vector<std::string>{"CRASH.QMX", "CRASH.QMX.TMP"}))
        << "round " << round << ": " << names.size() << " files";
  }
  // A temporary file may be left from the last kill; a normal save has to replace it and leave
  // only the game.
  ASSERT_TRUE(writeGameFile("CRASH.QMX", longer));
  EXPECT_EQ(files(), std::vector<std::string>{"CRASH.QMX"});
  EXPECT_EQ(fileBytes("CRASH.QMX"), longer);
}

// Whatever is found at the temporary name (a leftover, a link to the save
// itself or to another file, a second name of another file) is replaced: the
// new game is saved whole, and no other file changes.
TEST_F(SaveFiles, WhatLiesAtTheTemporaryNameIsReplaced) {
  ASSERT_EQ(save("game"), 1);
  const Bytes previous = fileBytes("GAME.QMX");
  gameTurn = 50;
  const Bytes next = encodeGame();
  const Bytes other = {'k', 'e', 'e', 'p'};
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // Each arrangement would betray a save that wrote through the existing name: a link would lead
  // the bytes into its target, and a hard link shares its content with OTHER, so truncating it
  // would destroy that file.
  const Case cases[] = {
      {"a leftover", [&] { writeFile("GAME.QMX.TMP", Bytes(5000, 0xAA)); }},
      {"a link to the save", [] { fs::create_symlink("GAME.QMX", "GAME.QMX.TMP"); }},
      {"a link to another file", [] { fs::create_symlink("OTHER", "GAME.QMX.TMP"); }},
      {"a link to no file", [] { fs::create_symlink("NOWHERE", "GAME.QMX.TMP"); }},
      {"another name of another file", [] { fs::create_hard_link("OTHER", "GAME.QMX.TMP"); }},
  };
  for (const Case& c : cases) {
    writeFile("GAME.QMX", previous);
    writeFile("OTHER", other);
    c.arrange();
    EXPECT_EQ(save("game"), 1) << c.what;
    // If the link to the save were written through and then renamed, GAME.QMX would become a link
    // to itself.
    EXPECT_FALSE(fs::is_symlink(dir / "GAME.QMX")) << c.what;
    EXPECT_EQ(fileBytes("GAME.QMX"), next) << c.what;
    EXPECT_EQ(fileBytes("OTHER"), other) << c.what;
    // Also shows that the dangling link didn't cause a file NOWHERE to be created.
    EXPECT_EQ(files(), (std::vector<std::string>{"GAME.QMX", "OTHER"})) << c.what;
  }
  EXPECT_TRUE(machine->tones().empty()) << "no message on the way";
}

TEST_F(SaveFiles, ReadOnlyDirectoryRefusesTheSave) {
  fs::create_directory(dir / "RO");
  fs::permissions(dir / "RO", fs::perms::owner_read | fs::perms::owner_exec);
  // A user such as root isn't bound by the permission bits, and the save would succeed, so the
  // test has nothing to show there.
  if (access((dir / "RO").c_str(), W_OK) == 0) GTEST_SKIP() << "this user may write anywhere";
  machine->pushKeys("{Enter}");
  EXPECT_EQ(save("ro\\game"), 0);
  EXPECT_TRUE(onScreen("Cannot save RO\\GAME.QMX"));
  // Gives the rights back before TearDown removes the directory tree.
  fs::permissions(dir / "RO", fs::perms::owner_all);
}

}  // namespace
}  // namespace qmx::test
