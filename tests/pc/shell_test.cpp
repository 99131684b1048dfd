// The console of hosts without a terminal, and the built-in command
// interpreter that such hosts run for the OS shell.
#include <gtest/gtest.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/teletype.h"

namespace qmx::pc {
namespace {

namespace fs = std::filesystem;

std::string row(const HeadlessBackend& machine, int r) { return machine.screenLines()[r]; }

// The text may have at most 80 characters: the subtraction is unsigned, and a longer text would
// ask for a huge number of blanks.
std::string padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

// Both values start at -1, so a call that sets nothing cannot pass for the top left corner. The
// null pointers leave out the cursor's shape.
std::pair<int, int> cursor() {
  int r = -1, c = -1;
  biosGetCursor(&r, &c, nullptr, nullptr);
  return {r, c};
}

TEST(Teletype, WritesAtTheCursorWrapsScrollsAndMovesBack) {
  HeadlessBackend* machine = installHeadless();
  uint8_t* page = videoMemory();
  page[0] = 'X';  // row 0 leaves with the scroll, row 1 takes its place
  page[2 * 80] = 'Y';
  // A cell is two bytes, the character and then its attribute, and the scroll must carry both
  // along.
  page[2 * 80 + 1] = 0x1F;
  // Five characters fill columns 75 to 79 of the last row. The sixth wraps, which scrolls the page
  // by one row, so "12345" ends up in row 23 and "678" starts row 24.
  biosSetCursorPos(24, 75);
  teletypeWrite("12345678");
  EXPECT_EQ(row(*machine, 0), padded("Y"));
  EXPECT_EQ(machine->attrAt(0, 0), 0x1F);
  EXPECT_EQ(row(*machine, 23), padded(std::string(75, ' ') + "12345"));
  EXPECT_EQ(row(*machine, 24), padded("678"));
  EXPECT_EQ(cursor(), std::make_pair(24, 3));

  // From column 3 back to column 1, where Z replaces the 7. The 8 stays, as nothing is erased on
  // the way.
  teletypeWrite("\b\bZ");  // backspace only moves
  EXPECT_EQ(row(*machine, 24), padded("6Z8"));
  // The tab writes its blanks over "6Z8" up to column 8, where T lands.
  teletypeWrite("\r\tT");  // a tab is blanks up to the next column of 8
  EXPECT_EQ(row(*machine, 24), padded("        T"));
  EXPECT_EQ(cursor(), std::make_pair(24, 9));
  for (int c = 0; c < 9; ++c) EXPECT_EQ(machine->attrAt(24, c), kConsoleAttribute) << c;

  // Twelve steps back from column 9, three more than there are columns. Q goes to column 0, and
  // the T in column 8 is untouched.
  teletypeWrite("\b\b\b\b\b\b\b\b\b\b\b\bQ");  // never past the first column
  EXPECT_EQ(row(*machine, 24), padded("Q       T"));
  EXPECT_TRUE(machine->tones().empty());
  teletypeWrite("\a");
  ASSERT_EQ(machine->tones().size(), 1u);
  EXPECT_EQ(machine->tones()[0].hz, 896);

  // Unlike a written backspace, teletypeRubOut crosses to the row above and blanks the cell it
  // reaches.
  biosSetCursorPos(5, 0);
  page[2 * (4 * 80 + 79)] = 'R';
  teletypeRubOut();  // from the first column, back to the end of the row above
  EXPECT_EQ(machine->charAt(4, 79), ' ');
  EXPECT_EQ(cursor(), std::make_pair(4, 79));
  // In the top left corner there is no cell before the cursor, so it stays where it is.
  biosSetCursorPos(0, 0);
  teletypeRubOut();
  EXPECT_EQ(cursor(), std::make_pair(0, 0));

  teletypeClear();
  EXPECT_EQ(machine->screenLines(), std::vector<std::string>(25, std::string(80, ' ')));
  EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST(Teletype, StandardOutputIsTheScreenOnlyWhereTheHostHasNoTerminal) {
  HeadlessBackend* machine = installHeadless();
  writeStdout("banner");
  EXPECT_EQ(machine->stdoutText(), "banner");
  EXPECT_EQ(row(*machine, 0), padded(""));

  // The pointer is taken anew, since the checks below are about the machine just installed.
  // Without a command interpreter on the host, the same call writes to the screen at the cursor.
  machine = installHeadless({.commandInterpreter = false});
  biosSetCursorPos(3, 4);
  writeStdout("banner\r\n");
  EXPECT_EQ(machine->stdoutText(), "");
  EXPECT_EQ(row(*machine, 3), padded("    banner"));
  EXPECT_EQ(cursor(), std::make_pair(4, 0));
}

// The built-in interpreter on a machine with no host interpreter, in a
// scratch folder that is the current directory.
class BuiltInShell : public ::testing::Test {
 protected:
  // The drive is a subfolder of the scratch folder, so that tests can put files one level above it
  // and see that commands do not reach them. The current directory is saved before it is changed,
  // for TearDown to go back to.
  void SetUp() override {
    char pattern[] = "/tmp/qmx-shell-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dir_ = root_ / "game";
    fs::create_directory(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
    machine_ = installHeadless({.commandInterpreter = false});
  }
  // A machine with the default settings is put back for the tests that follow, and the scratch
  // folder is left before it is removed.
  void TearDown() override {
    installHeadless();
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  // A file of `size` bytes, last written on 14 March 2024 at 22:05:30 local time.
  void hostFile(const fs::path& path, size_t size) {
    // The temporary stream is closed at the end of this statement. The write is then complete
    // before utimes sets the times, and cannot change them afterwards.
    std::ofstream(path, std::ios::binary) << std::string(size, 'q');
    struct tm when {};
    // Years count from 1900 and months from 0, so 124 and 2 are March 2024.
    when.tm_year = 124;
    when.tm_mon = 2;
    when.tm_mday = 14;
    when.tm_hour = 22;
    when.tm_min = 5;
    when.tm_sec = 30;
    // Lets mktime find out whether summer time applied on that day.
    when.tm_isdst = -1;
    const timeval times[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
  }

  // Runs the interpreter as the OS shell does, with these keys.
  int shell(const std::string& keys) {
    // The keys are queued first, because dosExec returns only when the interpreter ends. They must
    // therefore bring it to its exit, unless a key source takes over after them.
    machine_->pushKeys(keys);
    writeStdout("Type EXIT to return to QUELMORDANIX ...");
    const int status = dosExec(dosGetEnv("COMSPEC"));
    // A key left over would show that the session ended too early, and would be read by the next
    // one.
    EXPECT_EQ(machine_->scriptLeft(), 0u);
    return status;
  }

  // What the interpreter answered to one command in a session of its own.
  std::string answer(const std::string& command) {
    teletypeClear();
    shell(command + "{Enter}exit{Enter}");
    // On a cleared screen the banner is in row 0, the prompt with the command in row 2 and the
    // answer in row 3. When the row is blank, find_last_not_of gives npos, and npos + 1 is 0, so
    // the result is an empty string.
    return machine_->screenLines()[3].substr(0, machine_->screenLines()[3].find_last_not_of(' ') + 1);
  }

  std::vector<std::string> hostNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    // A directory is iterated in no particular order. The sort goes by bytes, which puts capitals
    // before small letters.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  fs::path dir_;
  fs::path previous_;
  HeadlessBackend* machine_ = nullptr;
};

TEST_F(BuiltInShell, ListsRenamesAndDeletesTheSavedGames) {
  EXPECT_STREQ(dosGetEnv("COMSPEC"), "C:\\COMMAND.COM");
  hostFile(dir_ / "WAR.QMX", 100);
  hostFile(dir_ / "quelmord.qmx", 2000);
  hostFile(dir_ / "notes.txt.bak", 5);  // no DOS name: DOS cannot see it
  // A folder appears neither in the listing nor in its count of files, and must still be there at
  // the end.
  fs::create_directory(dir_ / "SAVES");
  EXPECT_EQ(shell("dir{Enter}ren war.qmx peace.qmx{Enter}del quelmord.qmx{Enter}dir *.qmx{Enter}"
                  "foo{Enter}exit{Enter}"),
            0);
  // The whole screen, so there must be exactly 25 entries. The 2100 bytes are 2000 + 100, and
  // 22:05 is shown as 10:05p.
  const std::vector<std::string> expected = {
      // the banner has scrolled away with the last Enter
      "",
      "C:\\>dir",
      " Volume in drive C has no label",
      " Directory of C:\\",
      "",
      "QUELMORD QMX      2000  3-14-24  10:05p",
      "WAR      QMX       100  3-14-24  10:05p",
      "        2 file(s)           2100 bytes",
      "",
      "C:\\>ren war.qmx peace.qmx",
      "",
      "C:\\>del quelmord.qmx",
      "",
      "C:\\>dir *.qmx",
      " Volume in drive C has no label",
      " Directory of C:\\",
      "",
      "PEACE    QMX       100  3-14-24  10:05p",
      "        1 file(s)            100 bytes",
      "",
      "C:\\>foo",
      "Bad command or file name",
      "",
      "C:\\>exit",
      "",
  };
  std::vector<std::string> lines;
  for (const std::string& text : expected) lines.push_back(padded(text));
  EXPECT_EQ(machine_->screenLines(), lines);
  // The new name was typed in small letters and is stored in capitals.
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"PEACE.QMX", "SAVES", "notes.txt.bak"}));
}

TEST_F(BuiltInShell, FirstScreenAndEmptyFolder) {
  shell("dir{Enter}exit{Enter}");
  EXPECT_EQ(row(*machine_, 0), padded("Type EXIT to return to QUELMORDANIX ..."));
  EXPECT_EQ(row(*machine_, 1), padded(""));
  EXPECT_EQ(row(*machine_, 2), padded("C:\\>dir"));
  // The listing's heading takes rows 3 to 5 even when no file follows.
  EXPECT_EQ(row(*machine_, 6), padded("File not found"));
  EXPECT_EQ(row(*machine_, 8), padded("C:\\>exit"));
}

TEST_F(BuiltInShell, NamesNeverLeaveTheFolder) {
  // One file above the drive's folder and one inside it: the first shows an escape, the second a
  // command that acted on the wrong name.
  hostFile(root_ / "OUT.QMX", 10);
  hostFile(dir_ / "IN.QMX", 10);
  struct Case {
    const char* command;
    const char* answer;
  };
  // A slash at the start of an argument makes it a switch, while further on it separates folders
  // as a backslash does. The new name of a ren may hold neither a folder nor a drive.
  const Case cases[] = {
      {"del ..\\OUT.QMX", "Path not found"},
      {"del \\..\\OUT.QMX", "Path not found"},
      {"del C:..\\OUT.QMX", "Path not found"},
      {"del ../OUT.QMX", "Path not found"},
      {"del /tmp", "Invalid switch - /tmp"},
      {"del a:IN.QMX", "Invalid drive specification"},
      {"del ..", "File not found"},
      {"del *.QMX/", "Path not found"},
      {"ren IN.QMX ..\\OUT2.QMX", "Invalid parameter"},
      {"ren IN.QMX C:OUT2.QMX", "Invalid parameter"},
      {"ren ..\\OUT.QMX IN2.QMX", "Path not found"},
      {"ren IN.QMX OUT.QMX.QMX", "Duplicate file name or file not found"},
      {"ren IN.QMX ..", "Duplicate file name or file not found"},
      {"dir ..\\*.*", "Path not found"},
      {"b:", "Invalid drive specification"},
      {"c:", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(answer(c.command), c.answer) << c.command;
  EXPECT_TRUE(fs::exists(root_ / "OUT.QMX"));
  EXPECT_EQ(hostNames(), std::vector<std::string>{"IN.QMX"});

  // The root of drive C is the folder itself.
  EXPECT_EQ(answer("ren C:\\IN.QMX OUT.QMX"), "");
  // A file of the same name lies one level up. Only the one in the folder may go.
  EXPECT_EQ(answer("del \\OUT.QMX"), "");
  EXPECT_TRUE(hostNames().empty());
  EXPECT_TRUE(fs::exists(root_ / "OUT.QMX"));
}

TEST_F(BuiltInShell, RenameNeverReplacesAFileAndFollowsWildcards) {
  hostFile(dir_ / "A.QMX", 1);
  hostFile(dir_ / "B.QMX", 2);
  hostFile(dir_ / "C.TXT", 3);
  EXPECT_EQ(answer("ren A.QMX B.QMX"), "Duplicate file name or file not found");
  // DOS names ignore case, so this new name is already taken, by the file itself.
  EXPECT_EQ(answer("ren A.QMX a.qmx"), "Duplicate file name or file not found");
  EXPECT_EQ(answer("ren NONE.QMX D.QMX"), "Duplicate file name or file not found");
  // The sizes tell the files apart: 1 byte here would mean that A had replaced B.
  EXPECT_EQ(fs::file_size(dir_ / "B.QMX"), 2u);
  EXPECT_EQ(answer("ren"), "Required parameter missing");
  EXPECT_EQ(answer("ren A.QMX"), "Required parameter missing");
  EXPECT_EQ(answer("ren A.QMX B C"), "Too many parameters");
  // The * in the new name keeps the stem of each file that matches, and C.TXT does not match.
  EXPECT_EQ(answer("rename *.QMX *.BAK"), "");
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"A.BAK", "B.BAK", "C.TXT"}));
  EXPECT_EQ(fs::file_size(dir_ / "B.BAK"), 2u);
}

TEST_F(BuiltInShell, DeleteAsksBeforeEmptyingTheFolder) {
  hostFile(dir_ / "A.QMX", 1);
  hostFile(dir_ / "B.QMX", 2);
  EXPECT_EQ(answer("del"), "Required parameter missing");
  EXPECT_EQ(answer("del x.qmx"), "File not found");
  EXPECT_EQ(answer("del a b"), "Too many parameters");
  teletypeClear();
  // The n answers the question and not the prompt, and any other way of reading it would leave the
  // files gone or the screen different.
  shell("del *.*{Enter}n{Enter}exit{Enter}");
  EXPECT_EQ(row(*machine_, 3), padded("All files in directory will be deleted!"));
  EXPECT_EQ(row(*machine_, 4), padded("Are you sure (Y/N)?n"));
  EXPECT_EQ(hostNames().size(), 2u);
  // A drive without a file name means all its files, so this form has to ask as well.
  shell("erase C:{Enter}y{Enter}exit{Enter}");
  EXPECT_TRUE(hostNames().empty());
}

TEST_F(BuiltInShell, LineEditing) {
  hostFile(dir_ / "A.QMX", 1);
  // 80 characters wrap onto the next row; Backspace takes them back across
  // it; Esc starts again below; F3 types the previous line again.
  teletypeClear();
  // The prompt takes 4 columns, so 76 of the 80 characters fit in row 2. Six Backspaces remove the
  // three braces and three x's, which leaves 74 x's. Esc then writes a backslash in column 78 and
  // goes on in the next row.
  shell(std::string(77, 'x') + "{{{{{{" +  // three typed braces
        "{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Backspace}{Esc}dir{Enter}{F3}{Enter}" +
        std::string(130, 'a') + "{Enter}exit{Enter}");
  const std::vector<std::string> lines = machine_->screenLines();
  EXPECT_EQ(lines[2], "C:\\>" + std::string(74, 'x') + "\\ ");
  EXPECT_EQ(lines[3], padded("dir"));
  EXPECT_EQ(lines[10], padded("C:\\>dir"));
  EXPECT_EQ(lines[11], padded(" Volume in drive C has no label"));
  // A full line refuses the rest with the bell.
  EXPECT_EQ(lines[17], "C:\\>" + std::string(76, 'a'));
  // The line holds 126 characters, 76 in the first row and 50 in the second. The other 4 of the
  // 130 each ring the bell, which makes the 4 tones counted below.
  EXPECT_EQ(lines[18], padded(std::string(50, 'a')));
  EXPECT_EQ(lines[19], padded("Bad command or file name"));
  EXPECT_EQ(machine_->tones().size(), 4u);
}

// Neither handler may be called while the interpreter runs, so a call is itself the failure.
void programHandler() { ADD_FAILURE() << "the program's handler ran inside the interpreter"; }
void programDiskHandler(int, uint16_t) { ADD_FAILURE() << "the program's disk handler ran inside the interpreter"; }

TEST_F(BuiltInShell, BreaksAndDiskErrorsAreItsOwnWhileItRuns) {
  setCtrlCVector(programHandler);
  setCtrlBreakVector(programHandler);
  setCriticalErrorHandler(programDiskHandler);
  std::string rest = "exit\r";
  // Used once the scripted keys are read. The first request raises the disk error in the middle of
  // reading a line, puts the source for "exit" in its own place and answers with Enter.
  machine_->setKeySource([&] {
    raiseCriticalError(kDosWriteProtected, 2);
    machine_->setKeySource([&] {
      const char c = rest.front();
      rest.erase(0, 1);
      // The letters carry no scan code, only the character in the low byte.
      return static_cast<uint16_t>(c == '\r' ? 0x1C0D : c);
    });
    return static_cast<uint16_t>(0x1C0D);
  });
  shell("{Ctrl-C}{Ctrl-Break}");
  // Drive 2 is C, counting from A as 0. The message starts right behind the prompt, so the two
  // breaks before it left nothing on the row.
  EXPECT_EQ(row(*machine_, 2), padded("C:\\>Write protect error on drive C"));
  // The interpreter must hand all three vectors back when it ends.
  EXPECT_EQ(getCtrlCVector(), programHandler);
  EXPECT_EQ(getCtrlBreakVector(), programHandler);
  EXPECT_EQ(getCriticalErrorHandler(), programDiskHandler);
}

TEST_F(BuiltInShell, NoOtherProgramStarts) {
  // The path is that of a usual host shell, and it must be refused all the same: -1, with nothing
  // passed on to the host.
  EXPECT_EQ(dosExec("/bin/sh"), -1);
  EXPECT_TRUE(machine_->programsRun().empty());
}

}  // namespace
}  // namespace qmx::pc
