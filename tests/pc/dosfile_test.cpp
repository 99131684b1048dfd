/*
 * Runs the DOS-style file calls on real files in a scratch directory and checks them from three
 * sides: the value returned, what the host file system then holds, and which critical errors
 * reached the handler. The fixture moves into the directory, installs a headless machine and
 * registers a handler that appends to a global list, which the tests compare whole and in order.
 * Faults are queued on the machine just before the call that is to meet them. Installing another
 * machine closes the handles still open and clears the extended error, and some tests depend on
 * that.
 */
#include "pc/dosfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pc/headless.h"

namespace qmx::pc {
namespace {

namespace fs = std::filesystem;

// One call of the handler. In the lists expected below, ax is the drive counted from A as 0: 0 for
// A:, 1 for b:, 2 for files on C and 3 for D:.
struct CriticalError {
  int code;
  uint16_t ax;
  bool operator==(const CriticalError&) const = default;
};
// The handler lambda captures nothing, so it records here and not in the fixture; SetUp empties
// the list for each test.
std::vector<CriticalError> criticalErrors;

// Files in a scratch directory that is also the current directory, the
// machine's drive C.
class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qmx-dosfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Has to be read before the change of directory below, because TearDown goes back to it before
    // removing the scratch directory.
    previous_ = fs::current_path();
    fs::current_path(dir_);
    machine_ = installHeadless();
    criticalErrors.clear();
    setCriticalErrorHandler([](int code, uint16_t ax) { criticalErrors.push_back({code, ax}); });
  }
  void TearDown() override {
    installHeadless();  // closes whatever a test left open
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // Goes round the DOS layer, so a test can set up spellings that layer would not create itself.
  // The temporary stream closes at the end of the statement, so the bytes are in the file on
  // return.
  void hostWrite(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as an empty string; use hostNames where it matters that the
  // file exists.
  std::string hostRead(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Sorted because a directory iterator promises no order. The order is by bytes, so upper case
  // comes before lower: NEW.QMX before war.qmx.
  std::vector<std::string> hostNames(const fs::path& where) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(where)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Makes a single read of at most 64 bytes, so longer files come back cut. Failures become marker
  // texts, which show up in the message of a failed comparison.
  std::string readAll(const char* name) {
    int handle = dosOpen(name);
    if (handle < 0) return "<open failed>";
    std::string bytes(64, '\0');
    int n = dosRead(handle, bytes.data(), 64);
    EXPECT_EQ(dosClose(handle), 0);
    return n < 0 ? "<read failed>" : bytes.substr(0, n);
  }

  fs::path dir_;
  fs::path previous_;
  // Set in SetUp and not owned here; once a test installs another machine, this is no longer the
  // one the file calls use.
  HeadlessBackend* machine_ = nullptr;
};

TEST_F(DosFiles, NamesMatchHostFilesWhateverTheirCase) {
  fs::create_directory(dir_ / "saves");
  // The length of 7 keeps the NUL, which would otherwise end the string after "bin". CR, LF and
  // 0x1A must also come back unchanged, which shows that reads neither translate line ends nor
  // stop at 0x1A.
  hostWrite("saves/war.qmx", std::string("bin\0\r\n\x1a", 7));
  // A full host path with its last two parts in the wrong case, so matching has to work below an
  // absolute directory too.
  const std::string absolute = (dir_ / "SAVES" / "WAR.QMX").string();
  for (const char* name :
       {"SAVES\\WAR.QMX", "saves/War.Qmx", "c:SAVES\\WAR.QMX", "C:.\\\\SAVES//WAR.QMX", absolute.c_str()}) {
    EXPECT_EQ(readAll(name), std::string("bin\0\r\n\x1a", 7)) << name;
  }

  // Creating over an existing name in another case truncates that file.
  int handle = dosCreate("SAVES\\WAR.QMX");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosWrite(handle, "new", 3), 3);
  EXPECT_EQ(dosClose(handle), 0);
  EXPECT_EQ(hostNames(dir_ / "saves"), std::vector<std::string>{"war.qmx"});
  EXPECT_EQ(hostRead("saves/war.qmx"), "new");

  // A new name is created as given.
  handle = dosCreate("SAVES\\NEW.QMX");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosClose(handle), 0);
  EXPECT_EQ(hostNames(dir_ / "saves"), (std::vector<std::string>{"NEW.QMX", "war.qmx"}));
  EXPECT_TRUE(criticalErrors.empty());
}

TEST_F(DosFiles, ReadsStopAtTheEndAndBadHandlesFail) {
  hostWrite("A.BIN", "12345");
  int handle = dosOpen("A.BIN");
  char buffer[8];
  EXPECT_EQ(dosRead(handle, buffer, 3), 3);
  // After the first read 2 of the 5 bytes are left, so asking for 8 gives 2 and then 0: the end of
  // the file is a short count, not a failure.
  EXPECT_EQ(dosRead(handle, buffer, 8), 2);
  EXPECT_EQ(dosRead(handle, buffer, 8), 0);
  EXPECT_EQ(dosWrite(handle, "x", 1), -1);  // opened for reading only
  EXPECT_EQ(dosClose(handle), 0);
  // The first of these was valid until the close just above; a closed handle must fail like one
  // never given out.
  for (int bad : {handle, -1, 15, 1000}) {
    EXPECT_EQ(dosRead(bad, buffer, 1), -1);
    EXPECT_EQ(dosClose(bad), -1);
  }
}

TEST_F(DosFiles, MissingFilesAndDirectoriesFailWithoutTheHandler) {
  fs::create_directory(dir_ / "sub");
  EXPECT_EQ(dosOpen("NOSUCH.QMX"), -1);
  EXPECT_EQ(dosOpen("NODIR\\X.QMX"), -1);
  EXPECT_EQ(dosCreate("NODIR\\X.QMX"), -1);
  // SUB finds the host directory sub in spite of its case, and a directory can be neither opened
  // nor created over.
  EXPECT_EQ(dosOpen("SUB"), -1);
  EXPECT_EQ(dosCreate("SUB"), -1);
  EXPECT_EQ(dosOpen(""), -1);
  EXPECT_EQ(dosOpen("C:"), -1);
  EXPECT_EQ(dosDelete("NOSUCH.QMX"), -1);
  EXPECT_TRUE(criticalErrors.empty());
}

TEST_F(DosFiles, OtherDrivesAreNotReady) {
  EXPECT_EQ(dosCreate("A:\\QUELMORD.QMX"), -1);
  EXPECT_EQ(dosOpen("b:game.qmx"), -1);
  // The source is on C, so only the target's drive is reported: one entry, with ax 3 for D.
  EXPECT_EQ(dosRename("C:X", "D:Y"), -1);
  EXPECT_EQ(criticalErrors,
            (std::vector<CriticalError>{{kDosDriveNotReady, 0}, {kDosDriveNotReady, 1}, {kDosDriveNotReady, 3}}));
  EXPECT_TRUE(hostNames(dir_).empty());

  setCriticalErrorHandler(nullptr);  // no handler: the request still fails
  EXPECT_EQ(dosCreate("A:X"), -1);
}

TEST_F(DosFiles, InjectedFaultsGoThroughTheHandlerOnce) {
  hostWrite("GAME.QMX", "data");
  // An injected fault is used up by the next request of its kind. That is why each failing call
  // here can be followed by the same request succeeding.
  machine_->injectFault(Backend::FileOp::Create, kDosWriteProtected);
  EXPECT_EQ(dosCreate("GAME.QMX"), -1);
  EXPECT_EQ(hostRead("GAME.QMX"), "data");  // not truncated
  int out = dosCreate("OUT.QMX");
  ASSERT_GE(out, 0);
  machine_->injectFault(Backend::FileOp::Write, kDosWriteFault);
  EXPECT_EQ(dosWrite(out, "abc", 3), -1);
  // The same handle still works after the failed write; the fault did not close it.
  EXPECT_EQ(dosWrite(out, "abc", 3), 3);
  EXPECT_EQ(dosClose(out), 0);

  machine_->injectFault(Backend::FileOp::Open, kDosGeneralFailure);
  EXPECT_EQ(dosOpen("GAME.QMX"), -1);
  int in = dosOpen("GAME.QMX");
  ASSERT_GE(in, 0);
  machine_->injectFault(Backend::FileOp::Read, kDosReadFault);
  char buffer[4];
  EXPECT_EQ(dosRead(in, buffer, 4), -1);
  EXPECT_EQ(dosRead(in, buffer, 4), 4);
  EXPECT_EQ(dosClose(in), 0);

  // One entry for each of the four faults, in call order; the repeated calls that succeeded add
  // none.
  EXPECT_EQ(criticalErrors,
            (std::vector<CriticalError>{
                {kDosWriteProtected, 2}, {kDosWriteFault, 2}, {kDosGeneralFailure, 2}, {kDosReadFault, 2}}));
}

TEST_F(DosFiles, AFullDiskIsAWriteFault) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
  // On Linux this device opens normally and refuses writes for lack of space, so the create has to
  // succeed and the error comes only with the write. The upper-case path is matched to the host's
  // name as elsewhere.
  int handle = dosCreate("/DEV/FULL");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosWrite(handle, "abc", 3), -1);
  EXPECT_EQ(dosClose(handle), 0);
  EXPECT_EQ(criticalErrors, (std::vector<CriticalError>{{kDosWriteFault, 2}}));
}

TEST_F(DosFiles, RenameReplacesTheTargetAndDeleteRemoves) {
  hostWrite("quelmord.qmx", "old");
  hostWrite("QUELMORD.$$$", "new");
  // The target exists in lower case. The new contents take over that host spelling, so one file
  // named quelmord.qmx is left and not two that differ in case.
  EXPECT_EQ(dosRename("QUELMORD.$$$", "QUELMORD.QMX"), 0);
  EXPECT_EQ(hostNames(dir_), std::vector<std::string>{"quelmord.qmx"});
  EXPECT_EQ(hostRead("quelmord.qmx"), "new");
  EXPECT_EQ(dosRename("NOSUCH", "OTHER"), -1);
  EXPECT_EQ(dosDelete("QUELMORD.QMX"), 0);
  EXPECT_TRUE(hostNames(dir_).empty());
  EXPECT_TRUE(criticalErrors.empty());
}

TEST_F(DosFiles, CommitsReachTheDiskAndEveryStepOfASaveCanFail) {
  fs::create_directory(dir_ / "sub");
  int out = dosCreate("OUT.QMX");
  ASSERT_GE(out, 0);
  EXPECT_EQ(dosWrite(out, "abc", 3), 3);
  EXPECT_EQ(dosCommit(out), 0);
  machine_->injectFault(Backend::FileOp::Commit, kDosWriteFault);
  EXPECT_EQ(dosCommit(out), -1);
  machine_->injectFault(Backend::FileOp::Close, kDosGeneralFailure);
  EXPECT_EQ(dosClose(out), -1);
  // The failed close has closed the file all the same.
  EXPECT_EQ(dosCommit(out), -1);
  // Getting the same number back shows that the failed close did free the slot.
  EXPECT_EQ(dosCreate("OTHER.QMX"), out);
  EXPECT_EQ(dosClose(out), 0);

  machine_->injectFault(Backend::FileOp::Rename, kDosWriteProtected);
  EXPECT_EQ(dosRename("OUT.QMX", "NEW.QMX"), -1);
  // The refused rename leaves the old name in place, so the retry below still finds its source.
  EXPECT_EQ(hostNames(dir_), (std::vector<std::string>{"OTHER.QMX", "OUT.QMX", "sub"}));
  EXPECT_EQ(dosRename("OUT.QMX", "NEW.QMX"), 0);
  // The argument names a file, but it is the directory holding it that is committed: SUB\X.QMX was
  // never created and still succeeds, while NODIR\X.QMX below fails for its missing directory.
  for (const char* name : {"NEW.QMX", "SUB\\X.QMX", "C:\\X.QMX"}) EXPECT_EQ(dosCommitDirectory(name), 0) << name;
  machine_->injectFault(Backend::FileOp::CommitDirectory, kDosWriteFault);
  EXPECT_EQ(dosCommitDirectory("NEW.QMX"), -1);
  EXPECT_EQ(dosCommitDirectory("NODIR\\X.QMX"), -1);
  EXPECT_EQ(hostRead("NEW.QMX"), "abc");

  // Four entries for the four injected faults; the commit on a closed handle and the one in a
  // missing directory fail without the handler.
  EXPECT_EQ(criticalErrors,
            (std::vector<CriticalError>{
                {kDosWriteFault, 2}, {kDosGeneralFailure, 2}, {kDosWriteProtected, 2}, {kDosWriteFault, 2}}));
}

TEST_F(DosFiles, TheExtendedErrorTellsWhatFailedLast) {
  fs::create_directory(dir_ / "sub");
  hostWrite("F", "x");
  EXPECT_EQ(dosExtendedError(), 0);
  struct Case {
    const char* what;
    // Run from the loop below and not while the table is built, so each error is read right after
    // its own call.
    std::function<int()> call;
    int error;
  };
  // Ordinary failures have codes of their own; a failure that goes through the handler is reported
  // as kDosFirstDeviceError plus the code the handler got.
  const Case cases[] = {
      {"open a missing file", [] { return dosOpen("NOSUCH.QMX"); }, kDosFileNotFound},
      {"rename a missing file", [] { return dosRename("NOSUCH.QMX", "X.QMX"); }, kDosFileNotFound},
      {"create in a missing directory", [] { return dosCreate("NODIR\\X.QMX"); }, kDosPathNotFound},
      {"a name without a file", [] { return dosCreate("SUB\\"); }, kDosPathNotFound},
      {"open a directory", [] { return dosOpen("SUB"); }, kDosAccessDenied},
      {"create over a directory", [] { return dosCreate("SUB"); }, kDosAccessDenied},
      {"write to a file open for reading",
       [] {
         const int handle = dosOpen("F");
         const int result = dosWrite(handle, "x", 1);
         dosClose(handle);
         return result;
       },
       kDosAccessDenied},
      {"a handle never opened", [] { return dosCommit(9); }, kDosInvalidHandle},
      {"another drive", [] { return dosCreate("A:X.QMX"); }, kDosFirstDeviceError + kDosDriveNotReady},
      {"an injected fault",
       [machine = machine_] {
         machine->injectFault(Backend::FileOp::Create, kDosWriteProtected);
         return dosCreate("X.QMX");
       },
       kDosFirstDeviceError + kDosWriteProtected},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), -1) << c.what;
    EXPECT_EQ(dosExtendedError(), c.error) << c.what;
    // A call that succeeds leaves the last error as it was.
    EXPECT_EQ(dosClose(dosCreate("OK.QMX")), 0) << c.what;
    EXPECT_EQ(dosExtendedError(), c.error) << c.what;
  }

  // Leaves each handle open on purpose to fill the table; the bound of 100 ends the loop should no
  // open ever fail. Installing a machine afterwards closes them.
  int opened = 0;
  while (opened < 100 && dosOpen("F") >= 0) ++opened;
  EXPECT_EQ(dosExtendedError(), kDosTooManyOpenFiles);
  installHeadless();
  EXPECT_EQ(dosExtendedError(), 0) << "a new machine starts without an error";
}

TEST_F(DosFiles, TheHandleTableIsBoundedAndResetByANewMachine) {
  hostWrite("F", "x");
  // Opens the same file until a call fails and returns how many handles that took, closing none of
  // them.
  auto openAll = [] {
    int n = 0;
    while (n < 100 && dosOpen("F") >= 0) ++n;
    return n;
  };
  int capacity = openAll();
  EXPECT_GE(capacity, 8);
  EXPECT_LT(capacity, 100);
  installHeadless();
  // The first fill left no free handle, so reaching the same count again shows that the new
  // machine released them all.
  EXPECT_EQ(openAll(), capacity);
}

TEST_F(DosFiles, DirectorySearchSeesDosNamesOnceEach) {
  hostWrite("war.qmx", "12");
  hostWrite("WAR.QMX", "1234");  // the name a DOS name opens first
  hostWrite("Peace.qmx", "1");
  hostWrite("peace.QMX", "12345");  // neither is WAR.QMX's exact spelling: the first in byte order
  hostWrite("long name.qmx", "1");
  hostWrite("notes.txt.bak", "1");
  fs::create_directory(dir_ / "SAVES.QMX");
  std::vector<DosFileInfo> found;
  // Seven entries give two results: spellings that differ only in case count once, "long name.qmx"
  // is not a DOS name, notes.txt.bak does not fit, and the directory SAVES.QMX is left out
  // although its name fits the pattern.
  EXPECT_EQ(dosFindFiles("*.QMX", &found), 2);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "PEACE.QMX");
  // Size 1 identifies Peace.qmx: its second letter sorts after nothing upper case, but its first,
  // P, comes before the p of peace.QMX.
  EXPECT_EQ(found[0].size, 1u);
  EXPECT_EQ(found[1].name, "WAR.QMX");
  EXPECT_EQ(found[1].size, 4u);
  EXPECT_EQ(dosFindFiles("c:w?r.*", &found), 1);
  // The vector still holds the result of the search before; a search without matches has to empty
  // it.
  EXPECT_EQ(dosFindFiles("NONE.*", &found), 0);
  EXPECT_TRUE(found.empty());
  // A refused pattern gives -1, as opposed to 0 for a valid one that matches nothing.
  for (const char* notAPattern : {"SAVES\\*.*", "..", "A B.QMX", ""}) {
    EXPECT_EQ(dosFindFiles(notAPattern, &found), -1) << notAPattern;
  }
  EXPECT_TRUE(criticalErrors.empty());
  EXPECT_EQ(dosFindFiles("A:*.*", &found), -1);
  EXPECT_EQ(criticalErrors, (std::vector<CriticalError>{{kDosDriveNotReady, 0}}));
}

// Confined to the current directory (online play, where the players are
// far from the host), the requests keep to the plain names of its own
// files: a directory part, a parent, another drive, an absolute path fail
// as a path not found, with no box, and touch nothing.
TEST_F(DosFiles, ConfinedRequestsKeepToTheCurrentDirectory) {
  hostWrite("OUT.QMX", "out");
  fs::create_directories(dir_ / "game" / "SUB");
  hostWrite("game/GAME.QMX", "game");
  hostWrite("game/SUB/IN.QMX", "in");
  // One level down, so that the parent holds a real OUT.QMX which an escaping name could reach.
  fs::current_path(dir_ / "game");
  // The destructor lifts the confinement however the test body is left, also when a failing ASSERT
  // returns early.
  struct Confined {
    Confined() { confineToCurrentDirectory(true); }
    ~Confined() { confineToCurrentDirectory(false); }
  } confined;
  const std::string absolute = (dir_ / "OUT.QMX").string();
  for (const char* name : {"SUB\\IN.QMX", "sub/in.qmx", "..\\OUT.QMX", "../OUT.QMX", "C:..\\OUT.QMX", "C:\\OUT.QMX",
                           absolute.c_str(), "D:OUT.QMX", "a:GAME.QMX", "..", ".", ".GAME", "C:", ""}) {
    EXPECT_EQ(dosOpen(name), -1) << name;
    EXPECT_EQ(dosExtendedError(), kDosPathNotFound) << name;
    EXPECT_EQ(dosCreate(name), -1) << name;
    EXPECT_EQ(dosDelete(name), -1) << name;
    // Rename is tried with the name on either side, as both its source and its target have to be
    // confined.
    EXPECT_EQ(dosRename("GAME.QMX", name), -1) << name;
    EXPECT_EQ(dosRename(name, "NEW.QMX"), -1) << name;
    EXPECT_EQ(dosCommitDirectory(name), -1) << name;
  }
  std::vector<DosFileInfo> found;
  for (const char* pattern : {"D:*.*", "..\\*.*", "SUB\\*.*"}) EXPECT_EQ(dosFindFiles(pattern, &found), -1) << pattern;
  // Other drives were among the names, yet none reached the handler, unlike in the unconfined test
  // above.
  EXPECT_TRUE(criticalErrors.empty());
  EXPECT_EQ(hostNames(dir_), (std::vector<std::string>{"OUT.QMX", "game"}));
  EXPECT_EQ(hostRead("OUT.QMX"), "out");
  EXPECT_EQ(hostNames(dir_ / "game"), (std::vector<std::string>{"GAME.QMX", "SUB"}));
  EXPECT_EQ(hostNames(dir_ / "game" / "SUB"), (std::vector<std::string>{"IN.QMX"}));

  // Its own files are as ever: in any case, on drive C, and under the
  // temporary name of a save.
  EXPECT_EQ(readAll("c:game.qmx"), "game");
  const int out = dosCreate("GAME.QMX.TMP");
  ASSERT_GE(out, 0);
  EXPECT_EQ(dosWrite(out, "new", 3), 3);
  EXPECT_EQ(dosClose(out), 0);
  EXPECT_EQ(dosRename("GAME.QMX.TMP", "C:GAME.QMX"), 0);
  EXPECT_EQ(dosCommitDirectory("GAME.QMX"), 0);
  EXPECT_EQ(readAll("GAME.QMX"), "new");
  EXPECT_EQ(dosFindFiles("C:*.QMX", &found), 1);
}

TEST_F(DosFiles, ALimitedFolderIsFullAsADiskIs) {
  hostWrite("OLD.QMX", "12345");
  struct Limited {
    Limited() {
      confineToCurrentDirectory(true);
      // Three files and 20 bytes in all, counting what is already there: OLD.QMX takes one file
      // and 5 bytes.
      limitCurrentDirectory(3, 20);
    }
    ~Limited() {
      limitCurrentDirectory(0, 0);
      confineToCurrentDirectory(false);
    }
  } limited;
  // Within the limits: a new file, rewriting what is there.
  int handle = dosCreate("A.QMX");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosWrite(handle, "1234567890", 10), 10);
  EXPECT_EQ(dosClose(handle), 0);
  handle = dosCreate("OLD.QMX");  // emptied: its 5 bytes are free again
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosWrite(handle, "abcdefgh", 8), 8);
  EXPECT_TRUE(criticalErrors.empty());
  // Past the bytes: what fits is written, then the disk is full.
  EXPECT_EQ(dosWrite(handle, "ijklmn", 6), -1);
  EXPECT_EQ(dosClose(handle), 0);
  EXPECT_EQ(hostRead("OLD.QMX"), "abcdefghij");
  // Past the files: the third name fits, a fourth does not; an existing
  // name is created again all the same.
  handle = dosCreate("B.QMX");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosClose(handle), 0);
  EXPECT_EQ(dosCreate("C.QMX"), -1);
  handle = dosCreate("b.qmx");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosClose(handle), 0);
  // One entry for the bytes and one for the fourth name: a create refused for the number of files
  // is reported as a write fault too.
  EXPECT_EQ(criticalErrors, (std::vector<CriticalError>{{kDosWriteFault, 2}, {kDosWriteFault, 2}}));
  EXPECT_EQ(hostNames(dir_), (std::vector<std::string>{"A.QMX", "B.QMX", "OLD.QMX"}));
  // Room made, room taken.
  EXPECT_EQ(dosDelete("A.QMX"), 0);
  handle = dosCreate("C.QMX");
  ASSERT_GE(handle, 0);
  // Deleting A.QMX gave back a name and 10 bytes; this write uses them up exactly, with 10 in
  // OLD.QMX and none in B.QMX.
  EXPECT_EQ(dosWrite(handle, "0123456789", 10), 10);
  EXPECT_EQ(dosClose(handle), 0);
}

// Counts what the file layer tells the backend about the disk.
class DiskWatcher : public HeadlessBackend {
 public:
  void diskChanged() override { ++changes; }
  int changes = 0;
};

TEST_F(DosFiles, TheBackendHearsOfEveryChangeToTheDisk) {
  // Replaces the machine from SetUp. The downcast holds because the object passed in is a
  // DiskWatcher.
  auto* watcher = static_cast<DiskWatcher*>(installBackend(std::make_unique<DiskWatcher>()));
  int handle = dosCreate("A.TMP");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosWrite(handle, "abc", 3), 3);
  EXPECT_EQ(watcher->changes, 0);  // told once the file is whole
  EXPECT_EQ(dosClose(handle), 0);
  EXPECT_EQ(watcher->changes, 1);
  EXPECT_EQ(dosRename("A.TMP", "A.QMX"), 0);
  EXPECT_EQ(watcher->changes, 2);
  handle = dosOpen("A.QMX");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(dosClose(handle), 0);
  EXPECT_EQ(watcher->changes, 2);  // reading changes nothing
  EXPECT_EQ(dosDelete("A.QMX"), 0);
  EXPECT_EQ(watcher->changes, 3);
  // Failed requests are not reported, so the count stays at 3.
  EXPECT_EQ(dosDelete("A.QMX"), -1);
  EXPECT_EQ(dosRename("A.QMX", "B.QMX"), -1);
  EXPECT_EQ(watcher->changes, 3);
}

}  // namespace
}  // namespace qmx::pc
