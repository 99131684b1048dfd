/*
 * Splits a typed line into words, picks a command by the first one in any case, and hands it the
 * whole list. A file pattern goes through inFolder, which strips the drive and root or refuses the
 * name, and then through filesMatching, whose list the command works through file by file. Nothing
 * is kept between calls; the result tells the caller whether a blank line, a prompt or the end
 * comes next.
 */
#include "pc/shell/commands.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pc/dosname.h"
#include "pc/pc.h"
#include "pc/shell/lineinput.h"
#include "pc/teletype.h"

namespace qmx::pc {

namespace {

constexpr std::string_view kBadCommand = "Bad command or file name";
constexpr std::string_view kNotFound = "File not found";
constexpr std::string_view kRenameFailed = "Duplicate file name or file not found";
constexpr std::string_view kMissing = "Required parameter missing";
constexpr std::string_view kTooMany = "Too many parameters";
constexpr std::string_view kBadDrive = "Invalid drive specification";
constexpr std::string_view kNoPath = "Path not found";
constexpr std::string_view kBadParameter = "Invalid parameter";
constexpr std::string_view kDenied = "Access denied";
// Any of these left in a name would lead out of the folder, so both inFolder and renameFiles
// refuse them.
constexpr std::string_view kPathCharacters = "\\/:";

constexpr std::string_view kHelp =
    "DIR [name]      lists the files; * and ? stand for any characters\r\n"
    "DEL name        deletes files\r\n"
    "REN name new    renames files\r\n"
    "CLS             clears the screen\r\n"
    "EXIT            returns to the game\r\n";

void say(std::string_view text) {
  teletypeWrite(text);
  teletypeWrite("\r\n");
}

// DOS separates the words of a command line with these.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '='; }

// A run of separators counts as one, so no word is ever empty and runCommand may read the first
// character of each. "DEL A.TXT, B.TXT" gives three words.
std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> found;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSeparator(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isSeparator(line[i])) ++i;
    if (i > start) found.emplace_back(line.substr(start, i - start));
  }
  return found;
}

// True when `word` is `upper` in any case.
bool isWord(std::string_view word, std::string_view upper) {
  if (word.size() != upper.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    // Only `word` is folded; `upper` must already be in capitals.
    const char c = (word[i] >= 'a' && word[i] <= 'z') ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// A typed name as a name in the folder, "*.*" for none: a "C:" in front and
// one "\" for the root are the folder itself; another drive or any further
// directory is refused with its message (said here).
std::optional<std::string> inFolder(std::string_view typed) {
  if (typed.size() >= 2 && typed[1] == ':') {
    if (!isWord(typed.substr(0, 1), "C")) {
      say(kBadDrive);
      return std::nullopt;
    }
    typed.remove_prefix(2);
  }
  // Comes after the drive is gone, so "C:\A.TXT" becomes "A.TXT". Only one backslash is dropped:
  // "C:\SUB\A.TXT" keeps its second one and is refused below.
  if (!typed.empty() && typed[0] == '\\') typed.remove_prefix(1);
  if (typed.find_first_of(kPathCharacters) != std::string_view::npos) {
    say(kNoPath);
    return std::nullopt;
  }
  return typed.empty() ? std::string("*.*") : std::string(typed);
}

// The files that a pattern of the folder matches; none for a pattern that
// is no DOS name.
std::vector<DosFileInfo> filesMatching(const std::string& pattern) {
  std::vector<DosFileInfo> files;
  if (dosFindFiles(pattern.c_str(), &files) < 0) files.clear();
  return files;
}

void listFiles(const std::vector<std::string>& args) {
  if (args.size() > 2) return say(kTooMany);
  std::optional<std::string> pattern = inFolder(args.size() == 2 ? args[1] : "");
  if (!pattern) return;
  // DIR NAME means every extension of NAME.
  if (pattern->find('.') == std::string::npos) *pattern += ".*";
  say(" Volume in drive C has no label");
  say(" Directory of C:\\");
  say("");
  const std::vector<DosFileInfo> files = filesMatching(*pattern);
  if (files.empty()) return say(kNotFound);
  unsigned long long bytes = 0;
  // One screen row and the terminating zero; snprintf cuts off anything longer.
  char line[kVideoCols + 1];
  for (const DosFileInfo& file : files) {
    const size_t dot = file.name.find('.');
    const std::string base = file.name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : file.name.substr(dot + 1);
    const int hour = file.time >> 11;
    // The date packs years since 1980 above bit 9, the month in bits 5 to 8 and the day below; the
    // time has hours above bit 11 and minutes from bit 5. The hour turns to a 12-hour clock: 0
    // gives 12a, 12 gives 12p and 13 gives 1p.
    std::snprintf(line, sizeof line, "%-8s %-3s %9lu %2d-%02d-%02d  %2d:%02d%c", base.c_str(), extension.c_str(),
                  static_cast<unsigned long>(file.size), (file.date >> 5) & 15, file.date & 31,
                  (1980 + (file.date >> 9)) % 100, (hour + 11) % 12 + 1, (file.time >> 5) & 63, hour < 12 ? 'a' : 'p');
    say(line);
    bytes += file.size;
  }
  std::snprintf(line, sizeof line, "%9zu file(s) %14llu bytes", files.size(), bytes);
  say(line);
}

// True when the player answers the question with Y.
bool confirmed(std::string_view question) {
  teletypeWrite(question);
  // With no previous line F3 has nothing to retype. Only the first letter counts, and a bare Enter
  // means no.
  const std::string answer = readLine("");
  return !answer.empty() && (answer[0] == 'Y' || answer[0] == 'y');
}

void deleteFiles(const std::vector<std::string>& args) {
  if (args.size() < 2) return say(kMissing);
  if (args.size() > 2) return say(kTooMany);
  std::optional<std::string> pattern = inFolder(args[1]);
  if (!pattern) return;
  std::optional<DosName> name = parseDosName(*pattern, true);
  if (!name) return say(kNotFound);
  // Compares the parsed name, not the typed text, so a bare "C:" or "\", which inFolder turned
  // into "*.*", is treated just like "*.*" itself.
  if (dosNameText(*name) == "????????.???" &&
      !confirmed("All files in directory will be deleted!\r\nAre you sure (Y/N)?")) {
    return;
  }
  // The list is complete before the first deletion, so deleting cannot disturb the search.
  const std::vector<DosFileInfo> files = filesMatching(*pattern);
  if (files.empty()) return say(kNotFound);
  for (const DosFileInfo& file : files) {
    if (dosDelete(file.name.c_str()) != 0) say(kDenied);
  }
}

void renameFiles(const std::vector<std::string>& args) {
  if (args.size() < 3) return say(kMissing);
  if (args.size() > 3) return say(kTooMany);
  std::optional<std::string> pattern = inFolder(args[1]);
  if (!pattern) return;
  // The new name is a name only: the file stays where it is.
  if (args[2].find_first_of(kPathCharacters) != std::string::npos) return say(kBadParameter);
  std::optional<DosName> templ = parseDosName(args[2], true);
  const std::vector<DosFileInfo> files = filesMatching(*pattern);
  if (!templ || files.empty()) return say(kRenameFailed);
  // Each target is checked against the folder as earlier renames left it: when two files would get
  // the same name, the first takes it and the second is refused. A failure is reported and the
  // loop goes on with the next file.
  for (const DosFileInfo& file : files) {
    std::optional<DosName> target = dosRenamed(*parseDosName(file.name, false), *templ);
    // A rename never replaces a file, as DOS's never does.
    if (!target || !filesMatching(dosNameText(*target)).empty() ||
        dosRename(file.name.c_str(), dosNameText(*target).c_str()) != 0) {
      say(kRenameFailed);
    }
  }
}

}  // namespace

CommandResult runCommand(std::string_view line) {
  const std::vector<std::string> args = words(line);
  if (args.empty()) return CommandResult::Silent;
  const std::string& command = args[0];
  // No command here takes a switch.
  for (const std::string& arg : args) {
    // Checked before the command is looked up, so even an unknown command with a switch gets this
    // message, and nothing has run yet.
    if (arg[0] == '/') {
      say("Invalid switch - " + arg);
      return CommandResult::Spoke;
    }
  }
  if (isWord(command, "EXIT")) return CommandResult::Exit;
  if (isWord(command, "CLS")) {
    teletypeClear();
    return CommandResult::Silent;
  }
  if (isWord(command, "DIR")) {
    listFiles(args);
  } else if (isWord(command, "DEL") || isWord(command, "ERASE")) {
    deleteFiles(args);
  } else if (isWord(command, "REN") || isWord(command, "RENAME")) {
    renameFiles(args);
  } else if (isWord(command, "HELP")) {
    teletypeWrite(kHelp);
  } else if (command.size() == 2 && command[1] == ':') {
    // A bare drive letter: "C:" in either case is already current and prints nothing, any other is
    // refused.
    if (!isWord(command, "C:")) say(kBadDrive);
  } else {
    say(kBadCommand);
  }
  return CommandResult::Spoke;
}

}  // namespace qmx::pc
