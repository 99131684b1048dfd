#include "pc/terminal/paint.h"

#include <cstring>
#include <utility>

#include "pc/cp437.h"

namespace qmx::pc {

namespace {

constexpr uint8_t kBlankAttribute = 0x07;

// The parameters of a control string that is one "ESC [ digits;... m" at
// its end; the position of its ESC, or npos.
size_t styleSequenceAt(const std::string& code) {
  size_t start = code.rfind("\x1b[");
  if (start == std::string::npos || code.back() != 'm') return std::string::npos;
  for (size_t i = start + 2; i + 1 < code.size(); ++i) {
    if ((code[i] < '0' || code[i] > '9') && code[i] != ';') return std::string::npos;
  }
  return start;
}

}  // namespace

void appendStyles(const std::vector<std::string>& codes, std::string& out) {
  std::string parameters;
  std::string alone;  // the sequence as it came, while it is the only one
  int joined = 0;
  auto flush = [&]() {
    if (joined == 1) out += alone;
    if (joined > 1) out += "\x1b[" + parameters + "m";
    parameters.clear();
    joined = 0;
  };
  for (const std::string& code : codes) {
    if (code.empty()) continue;
    size_t start = styleSequenceAt(code);
    if (start == std::string::npos) {
      flush();
      out += code;
      continue;
    }
    if (start > 0) {
      flush();
      out.append(code, 0, start);
    }
    std::string own = code.substr(start + 2, code.size() - start - 3);
    if (joined++ > 0) parameters += ';';
    parameters += own.empty() ? "0" : own;
    alone = code.substr(start);
  }
  flush();
}

ScreenPainter::ScreenPainter(TerminalCodes codes, Display display, const char32_t glyphs[256])
    : codes_(std::move(codes)), display_(display) {
  for (int code = 0; code < 256; ++code) appendUtf8(glyph_[code], glyphs[code]);
}

void ScreenPainter::setTerminalSize(int rows, int columns) {
  skipLastCell_ = codes_.lastCellScrolls && rows == kVideoRows && columns == kVideoCols;
}

void ScreenPainter::forget() {
  shownKnown_ = false;
  row_ = column_ = -1;
  lookKnown_ = false;
}

void ScreenPainter::clear(std::string& out) {
  setLook(cellLook(kBlankAttribute, display_), out);
  out += codes_.clear;
  row_ = column_ = 0;
  // Otherwise every cell is still to be painted.
  shownKnown_ = erasedAsPainted();
  for (int cell = 0; cell < kVideoCells; ++cell) {
    shown_[2 * cell] = ' ';
    shown_[2 * cell + 1] = kBlankAttribute;
  }
}

// Without colours an erased cell is the monochrome adapter's blank; in
// colour only a terminal that erases in the current background shows the
// blank in the colours it was asked for.
bool ScreenPainter::erasedAsPainted() const { return display_ == Display::Mono || codes_.eraseKeepsBackground; }

// Whether the row from this column on shows nothing but blanks on the
// background of its first cell, which an erase shows as well.
bool ScreenPainter::blankToEnd(const uint8_t* page, int row, int column) const {
  if (codes_.clearToEnd.empty() || !erasedAsPainted()) return false;
  if (kVideoCols - column <= static_cast<int>(codes_.clearToEnd.size())) return false;
  const uint8_t* cells = page + 2 * row * kVideoCols;
  short background = cellLook(cells[2 * column + 1], display_).background;
  for (int c = column; c < kVideoCols; ++c) {
    CellLook look = cellLook(cells[2 * c + 1], display_);
    // An underline or reverse would show on a blank; an erase does not.
    if (text(cells + 2 * c) != " " || look.background != background ||
        (look.styles & (kLookUnderline | kLookReverse))) {
      return false;
    }
  }
  return true;
}

// How many cells from this column on are the same blank, where erasing
// them and passing over them is shorter than writing them; else 0.
int ScreenPainter::blankRun(const uint8_t* page, int row, int column) const {
  if (!codes_.eraseCells || !codes_.moveRight || !erasedAsPainted()) return 0;
  const uint8_t* cells = page + 2 * row * kVideoCols;
  const uint8_t* first = cells + 2 * column;
  if (text(first) != " " || (cellLook(first[1], display_).styles & (kLookUnderline | kLookReverse))) return 0;
  int count = 1;
  while (column + count < kVideoCols && std::memcmp(cells + 2 * (column + count), first, 2) == 0) ++count;
  return codes_.eraseCells(count).size() + codes_.moveRight(count).size() < static_cast<size_t>(count) ? count : 0;
}

const std::string& ScreenPainter::text(const uint8_t* cell) const {
  static const std::string kNothing = " ";
  return cellLook(cell[1], display_).hidden ? kNothing : glyph_[cell[0]];
}

void ScreenPainter::update(const uint8_t* page, std::string& out) {
  for (int row = 0; row < kVideoRows; ++row) {
    int first = row * kVideoCols;
    if (shownKnown_ && std::memcmp(page + 2 * first, shown_ + 2 * first, 2 * kVideoCols) == 0) continue;
    for (int column = 0; column < kVideoCols; ++column) {
      const uint8_t* cell = page + 2 * (first + column);
      uint8_t* shown = shown_ + 2 * (first + column);
      if (shownKnown_ && std::memcmp(cell, shown, 2) == 0) continue;
      if (skipLastCell_ && row == kVideoRows - 1 && column == kVideoCols - 1) continue;
      reach(row, column, page, out);
      setLook(cellLook(cell[1], display_), out);
      if (blankToEnd(page, row, column)) {
        out += codes_.clearToEnd;
        std::memcpy(shown, cell, 2 * (kVideoCols - column));
        break;
      }
      if (int blanks = blankRun(page, row, column)) {
        out += codes_.eraseCells(blanks);
        std::memcpy(shown, cell, 2 * blanks);
        column += blanks - 1;
        continue;
      }
      out += text(cell);
      std::memcpy(shown, cell, 2);
      // Past the last column the cursor waits to wrap: where it is then
      // depends on the terminal.
      column_ = column + 1 < kVideoCols ? column + 1 : -1;
    }
  }
  shownKnown_ = true;
}

void ScreenPainter::reach(int row, int column, const uint8_t* page, std::string& out) {
  if (row_ == row && column_ == column) return;
  if (row_ == row && column_ >= 0 && column_ < column && codes_.moveRight) {
    // The cells passed over are unchanged: writing them again is the
    // shorter move when they are in the current style.
    std::string again;
    bool sameLook = lookKnown_;
    for (int c = column_; c < column && sameLook; ++c) {
      const uint8_t* cell = page + 2 * (row * kVideoCols + c);
      CellLook look = cellLook(cell[1], display_);
      sameLook =
          look.foreground == look_.foreground && look.background == look_.background && look.styles == look_.styles;
      again += text(cell);
    }
    std::string right = codes_.moveRight(column - column_);
    out += sameLook && again.size() <= right.size() ? again : right;
  } else {
    out += moveDown(row, column);
  }
  row_ = row;
  column_ = column;
}

// A move other than to the right on the cursor's row: the cursor address,
// or to a row further down a carriage return and line feeds where they are
// shorter.
std::string ScreenPainter::moveDown(int row, int column) const {
  std::string address = codes_.moveTo(row, column);
  // After the last column the cursor waits to wrap, or has wrapped (then a
  // terminal that wraps at once has it a row further down than we think).
  bool rowKnown = row_ >= 0 && (column_ >= 0 || !codes_.lastCellScrolls);
  if (!rowKnown || row <= row_ || codes_.carriageReturn.empty() || codes_.down.empty()) return address;
  if (column > 0 && !codes_.moveRight) return address;
  std::string lines = codes_.carriageReturn;
  for (int r = row_; r < row && lines.size() < address.size(); ++r) lines += codes_.down;
  if (column > 0) lines += codes_.moveRight(column);
  return lines.size() < address.size() ? lines : address;
}

void ScreenPainter::setLook(const CellLook& look, std::string& out) {
  bool same = look.foreground == look_.foreground && look.background == look_.background && look.styles == look_.styles;
  if (lookKnown_ && same) return;
  std::vector<std::string> codes;
  CellLook from = look_;
  // A style is taken off only by turning every style off.
  if (!lookKnown_ || (from.styles & ~look.styles) != 0) {
    codes.push_back(codes_.plain);
    from = {-1, -1, 0, false};
  }
  const std::pair<unsigned, const std::string*> styles[] = {{kLookBold, &codes_.bold},
                                                            {kLookBlink, &codes_.blink},
                                                            {kLookUnderline, &codes_.underline},
                                                            {kLookReverse, &codes_.reverse}};
  for (const auto& [bit, code] : styles) {
    if ((look.styles & bit) && !(from.styles & bit)) codes.push_back(*code);
  }
  if (look.foreground >= 0 && look.foreground != from.foreground) codes.push_back(codes_.foreground[look.foreground]);
  if (look.background >= 0 && look.background != from.background) codes.push_back(codes_.background[look.background]);
  appendStyles(codes, out);
  look_ = look;
  lookKnown_ = true;
}

void ScreenPainter::moveCursor(int row, int column, std::string& out) {
  if (row_ == row && column_ == column) return;
  out += codes_.moveTo(row, column);
  row_ = row;
  column_ = column;
}

void ScreenPainter::plainStyle(std::string& out) {
  out += codes_.plain + codes_.defaultColours;
  lookKnown_ = false;
}

void ScreenPainter::writeLine(int row, const std::string& text, std::string& out) {
  out += codes_.moveTo(row, 0);
  plainStyle(out);
  out += text + codes_.clearToEnd;
  // How wide the terminal made the text is its own business.
  row_ = column_ = -1;
}

}  // namespace qmx::pc
