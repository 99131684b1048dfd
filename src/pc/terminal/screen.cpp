// The display of the terminal backend: the video page drawn through
// ncursesw, the cursor, and the request to enlarge a terminal that is
// smaller than the page.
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
#include "pc/terminal/ncurses.h"
#include "pc/terminal/signals.h"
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

Display chooseDisplay() {
  if (!has_colors() || setTo(std::getenv("NO_COLOR")) || start_color() != OK) return Display::Mono;
  if (COLORS >= 16 && COLOR_PAIRS >= 128) return Display::Colour16;
  if (COLORS >= 8 && COLOR_PAIRS >= 64) return Display::Colour8;
  return Display::Mono;
}

void makeColourPairs(Display display) {
  assume_default_colors(hostColour(7, COLORS), hostColour(0, COLORS));
  int foregrounds = display == Display::Colour16 ? 16 : 8;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      short pair = colourPair(foreground, background, display);
      if (pair != 0) init_pair(pair, hostColour(foreground, COLORS), hostColour(background, COLORS));
    }
  }
}

attr_t hostStyles(unsigned styles) {
  attr_t attrs = A_NORMAL;
  if (styles & kLookBold) attrs |= A_BOLD;
  if (styles & kLookBlink) attrs |= A_BLINK;
  if (styles & kLookUnderline) attrs |= A_UNDERLINE;
  if (styles & kLookReverse) attrs |= A_REVERSE;
  return attrs;
}

}  // namespace

void TerminalBackend::takeTerminal() {
  std::setlocale(LC_CTYPE, "");
  keyInput_.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  const char* term = std::getenv("TERM");
  keyInput_.dialect = (term && std::strncmp(term, "linux", 5) == 0) ? KeyDialect::LinuxConsole : KeyDialect::Xterm;
  // A character the terminal would not show in exactly one cell gets its
  // ASCII stand-in, so that nothing after it on the row moves.
  for (int code = 0; code < 256; ++code) {
    auto c = static_cast<wchar_t>(cp437ToUnicode(static_cast<uint8_t>(code)));
    glyph_[code] = (keyInput_.utf8 && wcwidth(c) == 1) ? c : static_cast<wchar_t>(cp437ToAscii(static_cast<uint8_t>(code)));
  }
  bell_ = setTo(std::getenv("QMX_BELL")) && std::strcmp(std::getenv("QMX_BELL"), "0") != 0;

  haveOriginalModes_ = tcgetattr(STDIN_FILENO, &originalModes_) == 0;
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_) {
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

  display_ = chooseDisplay();
  if (display_ != Display::Mono) makeColourPairs(display_);
  setMode(display_ == Display::Mono ? 7 : 3);
  screenUp_ = true;
  catchSignals();
  checkSize();
  redrawAll();
}

void TerminalBackend::checkSize() {
  struct winsize size;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
  }
  tooSmall_ = LINES < kVideoRows || COLS < kVideoCols;
}

void TerminalBackend::drawCell(int cell) {
  const uint8_t* video = videoMemory() + 2 * cell;
  CellLook look = cellLook(video[1], display_);
  wchar_t text[2] = {look.hidden ? L' ' : glyph_[video[0]], L'\0'};
  cchar_t shown;
  setcchar(&shown, text, hostStyles(look.styles), look.pair, nullptr);
  // Writing the bottom-right cell reports an error (the cursor cannot move
  // past it) but the cell is written.
  mvwadd_wch(stdscr, cell / kVideoCols, cell % kVideoCols, &shown);
}

void TerminalBackend::redrawAll() {
  if (!screenUp_) return;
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
  } else {
    for (int cell = 0; cell < kVideoCells; ++cell) drawCell(cell);
  }
  std::memcpy(shown_, videoMemory(), sizeof shown_);
  clearok(curscr, TRUE);  // what the terminal shows now is not known
  flushScreen();
}

void TerminalBackend::videoChanged(int first, int count) {
  if (!screenUp_) return;
  const uint8_t* video = videoMemory();
  int end = first + count < kVideoCells ? first + count : kVideoCells;
  for (int cell = first > 0 ? first : 0; cell < end; ++cell) {
    if (std::memcmp(shown_ + 2 * cell, video + 2 * cell, 2) == 0) continue;
    std::memcpy(shown_ + 2 * cell, video + 2 * cell, 2);
    if (!tooSmall_) drawCell(cell);
  }
  flushScreen();
  handleSignals();
}

void TerminalBackend::flushScreen() {
  if (!screenUp_) return;
  // Start line 32 (bit 5) is the BIOS's hidden cursor; a cursor placed off
  // the page is not seen either.
  bool visible = !tooSmall_ && !(cursorStart_ & 0x20) && cursorRow_ >= 0 && cursorRow_ < kVideoRows &&
                 cursorCol_ >= 0 && cursorCol_ < kVideoCols;
  if (visible) wmove(stdscr, cursorRow_, cursorCol_);
  curs_set(visible ? 1 : 0);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::setMode(int mode) {
  // A mode set homes the cursor and gives it the mode's default shape.
  mode_ = mode;
  cursorRow_ = 0;
  cursorCol_ = 0;
  cursorStart_ = mode == 7 ? 11 : 6;
  cursorEnd_ = mode == 7 ? 12 : 7;
}

void TerminalBackend::setCursorPos(int row, int column) {
  cursorRow_ = row;
  cursorCol_ = column;
}

void TerminalBackend::cursorPos(int* row, int* column) const {
  *row = cursorRow_;
  *column = cursorCol_;
}

void TerminalBackend::setCursorShape(int startLine, int endLine) {
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
}

void TerminalBackend::cursorShape(int* startLine, int* endLine) const {
  *startLine = cursorStart_;
  *endLine = cursorEnd_;
}

}  // namespace qmx::pc
