// The display of the terminal backend: ncursesw takes the terminal, sets
// its modes and clears it; the painter draws the video page and places the
// cursor in the terminal's own codes; ncursesw shows the request to enlarge
// a terminal that is smaller than the page.
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "pc/cp437.h"
#include "pc/signals.h"
#include "pc/terminal/ncurses.h"
#include "pc/terminal/statusline.h"
#include "pc/terminal/terminal.h"

namespace qmx::pc {

namespace {

bool setTo(const char* value) { return value && *value; }

// The terminal's own modes for the game, on top of what ncurses sets: the
// flow-control, literal-next and suspend keys become plain keys, 8-bit
// input is kept whole, Enter stays a carriage return, and Ctrl-C and
// Ctrl-backslash stay signals without throwing away the keys typed ahead.
void setGameModes() {
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ISTRIP | INLCR | IGNCR | ICRNL);
  modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();
}

std::string capability(const char* name) {
  const char* code = tigetstr(name);
  return code && code != reinterpret_cast<const char*>(-1) ? code : "";
}

Display chooseDisplay(bool mono) {
  if (mono || !has_colors() || setTo(std::getenv("NO_COLOR")) || start_color() != OK) return Display::Mono;
  // Colours are set by their ANSI numbers.
  if (capability("setaf").empty() || capability("setab").empty()) return Display::Mono;
  if (COLORS >= 16) return Display::Colour16;
  if (COLORS >= 8) return Display::Colour8;
  return Display::Mono;
}

// Terminals that take a title in xterm's way, whether their description
// says so or not.
bool xtermTitles(const char* term) {
  if (!term) return false;
  for (const char* family : {"xterm", "rxvt", "alacritty", "foot", "kitty", "wezterm"}) {
    if (std::strncmp(term, family, std::strlen(family)) == 0) return true;
  }
  return false;
}

TerminalCodes readTerminalCodes(Display display) {
  TerminalCodes codes;
  codes.plain = capability("sgr0");
  codes.defaultColours = capability("op");
  codes.clear = capability("clear");
  codes.clearToEnd = capability("el");
  codes.bold = capability("bold");
  codes.blink = capability("blink");
  codes.underline = capability("smul");
  codes.reverse = capability("rev");
  if (display != Display::Mono) {
    std::string setaf = capability("setaf");
    std::string setab = capability("setab");
    int foregrounds = display == Display::Colour16 ? 16 : 8;
    for (int colour = 0; colour < foregrounds; ++colour)
      codes.foreground[colour] = tiparm(setaf.c_str(), hostColour(colour, COLORS));
    for (int colour = 0; colour < 8; ++colour)
      codes.background[colour] = tiparm(setab.c_str(), hostColour(colour, COLORS));
  }
  std::string cup = capability("cup");
  codes.moveTo = [cup](int row, int column) { return std::string(tiparm(cup.c_str(), row, column)); };
  std::string ech = capability("ech");
  if (!ech.empty()) codes.eraseCells = [ech](int cells) { return std::string(tiparm(ech.c_str(), cells)); };
  std::string cuf = capability("cuf");
  if (!cuf.empty()) codes.moveRight = [cuf](int columns) { return std::string(tiparm(cuf.c_str(), columns)); };
  codes.carriageReturn = capability("cr");
  codes.down = capability("cud1");
  codes.eraseKeepsBackground = tigetflag("bce") > 0;
  codes.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  return codes;
}

}  // namespace

void TerminalBackend::takeTerminal(bool mono) {
  std::setlocale(LC_CTYPE, "");
  keyInput_.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  keyInput_.dialect = (term && std::strncmp(term, "linux", 5) == 0) ? KeyDialect::LinuxConsole : KeyDialect::Xterm;
  // A character the terminal would not show in exactly one cell gets its
  // ASCII stand-in, so that nothing after it on the row moves.
  char32_t glyphs[256];
  for (int code = 0; code < 256; ++code) {
    char32_t c = cp437ToUnicode(static_cast<uint8_t>(code));
    glyphs[code] = (keyInput_.utf8 && wcwidth(static_cast<wchar_t>(c)) == 1)
                       ? c
                       : static_cast<char32_t>(cp437ToAscii(static_cast<uint8_t>(code)));
  }
  bell_ = setTo(std::getenv("QMX_BELL")) && std::strcmp(std::getenv("QMX_BELL"), "0") != 0;

  haveOriginalModes_ = tcgetattr(STDIN_FILENO, &originalModes_) == 0;
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_ || capability("cup").empty()) {
    const char* name = setTo(term) ? term : "(not set)";
    std::fprintf(stderr, "quelmordanix: cannot use this terminal (TERM=%s)\n", name);
    std::exit(1);
  }
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // the keypad tells + and - from the main keys
  typeahead(-1);         // never cut a screen update short for a key
  setGameModes();

  titleStart_ = capability("tsl");
  titleEnd_ = capability("fsl");
  if (titleStart_.empty() && xtermTitles(term)) {
    titleStart_ = "\x1b]2;";
    titleEnd_ = "\x07";
  }

  display_ = chooseDisplay(mono);
  painter_ = ScreenPainter(readTerminalCodes(display_), display_, glyphs);
  screenUp_ = true;
  catchSignals();
  checkSize();
  // The page is painted at the first wait: the machine layer has not put
  // its blanks in it yet, and painting it now would send every row twice.
  clearTerminal();
}

void TerminalBackend::checkSize() {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  tooSmall_ = LINES < kVideoRows || COLS < kVideoCols;
  painter_.setTerminalSize(LINES, COLS);
}

void TerminalBackend::redrawAll() {
  clearTerminal();
  if (!status_.empty()) paintStatus();
  flushScreen();
}

void TerminalBackend::showStatus(const std::string& text) {
  status_ = text;
  paintStatus();
}

void TerminalBackend::paintStatus() {
  if (!screenUp_) return;
  std::string out;
  // The last column is left alone: on the terminal's last row writing it
  // may scroll.
  if (!tooSmall_ && LINES > kVideoRows) {
    painter_.writeLine(kVideoRows, terminalLine(status_, COLS - 1, keyInput_.utf8), out);
    placedRow_ = -1;  // the cursor is on that row now
  }
  if (!titleStart_.empty()) {
    // xterm's stack of titles, which other terminals ignore.
    if (!titleSaved_) out += "\x1b[22;0t";
    titleSaved_ = true;
    out += titleStart_ + terminalLine("Quelmordanix: " + status_, 200, keyInput_.utf8) + titleEnd_;
  }
  writeAll(STDOUT_FILENO, out);
}

void TerminalBackend::clearTerminal() {
  if (!screenUp_) return;
  // ncurses clears the terminal, in its modes again after a child program.
  werase(stdscr);
  if (tooSmall_) {
    char size[48];
    std::snprintf(size, sizeof size, "(it is %d x %d now)", COLS, LINES);
    const char* lines[] = {"This terminal is too small for Quelmordanix.", "Please make it at least 80 x 25.", size};
    int top = LINES > 3 ? (LINES - 3) / 2 : 0;
    for (int i = 0; i < 3 && top + i < LINES; ++i) {
      int length = static_cast<int>(std::strlen(lines[i]));
      int left = COLS > length ? (COLS - length) / 2 : 0;
      mvwaddnstr(stdscr, top + i, left, lines[i], COLS - left);
    }
  }
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  painter_.forget();
  cursorShown_ = -1;
  if (!tooSmall_) {
    std::string out;
    painter_.clear(out);
    writeAll(STDOUT_FILENO, out);
    pageChanged_ = true;
  }
}

void TerminalBackend::videoChanged(int, int) {
  if (!screenUp_) return;
  // Shown at the next wait: a key, a tone or a delay.
  pageChanged_ = true;
  handleSignals();
}

void TerminalBackend::flushScreen() {
  if (!screenUp_) return;
  // Start line 32 (bit 5) is the BIOS's hidden cursor; a cursor placed off
  // the page is not seen either.
  bool visible = !tooSmall_ && bios_.cursorShown();
  bool cursorMoves = cursorShown_ != static_cast<int>(visible) ||
                     (visible && (bios_.cursorRow != placedRow_ || bios_.cursorColumn != placedCol_));
  if (!pageChanged_ && !cursorMoves) return;
  // What the player sees next comes after the time owed.
  settle();
  if (!visible) showCursor(false);
  if (tooSmall_) return;
  std::string out;
  if (pageChanged_) painter_.update(shownPage(), out);
  pageChanged_ = false;
  if (visible) painter_.moveCursor(bios_.cursorRow, bios_.cursorColumn, out);
  if (!out.empty()) writeAll(STDOUT_FILENO, out);
  if (visible) {
    showCursor(true);
    placedRow_ = bios_.cursorRow;
    placedCol_ = bios_.cursorColumn;
  }
}

const uint8_t* TerminalBackend::shownPage() {
  if (notice_.empty()) return videoMemory();
  // The PC's reverse video, which the monochrome adapter shows as well.
  constexpr uint8_t kNoticeAttribute = 0x70;
  noticePage_.assign(videoMemory(), videoMemory() + 2 * kVideoCells);
  uint8_t* row = noticePage_.data() + 2 * (kVideoCells - kVideoCols);
  for (int column = 0; column < kVideoCols; ++column) {
    const size_t at = static_cast<size_t>(column);
    row[2 * column] = at < notice_.size() ? static_cast<uint8_t>(notice_[at]) : ' ';
    row[2 * column + 1] = kNoticeAttribute;
  }
  return noticePage_.data();
}

void TerminalBackend::notice(const std::string& line) {
  if (!screenUp_) return Backend::notice(line);
  notice_ = " " + line;
  keysBeforeNotice_ = keys_.size();
  pageChanged_ = true;
  flushScreen();
}

void TerminalBackend::showCursor(bool visible) {
  if (cursorShown_ == static_cast<int>(visible)) return;
  curs_set(visible ? 1 : 0);
  cursorShown_ = visible;
}

void TerminalBackend::handBackScreen() {
  // The cursor at the foot of the screen in the terminal's own colours, so
  // that what comes after the game starts on a clean line.
  std::string out;
  painter_.plainStyle(out);
  if (titleSaved_) out += "\x1b[23;0t";
  titleSaved_ = false;
  painter_.moveCursor(LINES - 1, 0, out);
  writeAll(STDOUT_FILENO, out);
  endwin();
  // ncurses restores what it found; the modes found before it are put back
  // too, whatever happened in between.
  if (haveOriginalModes_) tcsetattr(STDIN_FILENO, TCSADRAIN, &originalModes_);
}

}  // namespace qmx::pc
