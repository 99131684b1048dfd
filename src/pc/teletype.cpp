#include "pc/teletype.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

namespace qmx::pc {

namespace {

// The speaker's bell: the BIOS sounds about half a second at 896 Hz.
constexpr int kBellHz = 896;
constexpr int kBellMs = 500;
constexpr int kTabWidth = 8;

// The cursor and the cells written since the last show, for one write.
class Writer {
 public:
  Writer() {
    biosGetCursor(&row_, &column_, nullptr, nullptr);
    row_ = std::clamp(row_, 0, kVideoRows - 1);
    column_ = std::clamp(column_, 0, kVideoCols - 1);
  }
  ~Writer() { show(); }

  void put(uint8_t c) {
    setCell(row_ * kVideoCols + column_, c);
    if (++column_ == kVideoCols) {
      column_ = 0;
      lineFeed();
    }
  }
  void carriageReturn() { column_ = 0; }
  void backspace() { column_ = std::max(column_ - 1, 0); }
  void tab() {
    do {
      put(' ');
    } while (column_ % kTabWidth != 0);
  }
  void lineFeed() {
    if (row_ < kVideoRows - 1) {
      ++row_;
      return;
    }
    uint8_t* page = videoMemory();
    std::memmove(page, page + 2 * kVideoCols, 2 * kVideoCols * (kVideoRows - 1));
    for (int cell = kVideoCols * (kVideoRows - 1); cell < kVideoCells; ++cell) setCell(cell, ' ');
    // Every row moved.
    first_ = 0;
    last_ = kVideoCells - 1;
  }
  // Back over the previous cell, whatever row it is on, and blank it.
  void rubOut() {
    if (column_ > 0) {
      --column_;
    } else if (row_ > 0) {
      --row_;
      column_ = kVideoCols - 1;
    } else {
      return;
    }
    setCell(row_ * kVideoCols + column_, ' ');
  }
  void clear() {
    for (int cell = 0; cell < kVideoCells; ++cell) setCell(cell, ' ');
    row_ = column_ = 0;
  }
  void bell() {
    show();  // what was written comes before the sound
    speakerTone(kBellHz, kBellMs);
  }

  // Shows the written cells and the cursor where the text goes on.
  void show() {
    if (last_ >= first_) videoChanged(first_, last_ - first_ + 1);
    first_ = kVideoCells;
    last_ = -1;
    biosSetCursorPos(row_, column_);
  }

 private:
  void setCell(int cell, uint8_t c) {
    uint8_t* page = videoMemory();
    page[2 * cell] = c;
    page[2 * cell + 1] = kConsoleAttribute;
    touch(cell);
  }
  void touch(int cell) {
    first_ = std::min(first_, cell);
    last_ = std::max(last_, cell);
  }

  int row_ = 0;
  int column_ = 0;
  int first_ = kVideoCells;
  int last_ = -1;
};

}  // namespace

void teletypeWrite(std::string_view text) {
  Writer writer;
  for (char ch : text) {
    switch (ch) {
      case '\r':
        writer.carriageReturn();
        break;
      case '\n':
        writer.lineFeed();
        break;
      case '\b':
        writer.backspace();
        break;
      case '\t':
        writer.tab();
        break;
      case '\a':
        writer.bell();
        break;
      default:
        writer.put(static_cast<uint8_t>(ch));
        break;
    }
  }
}

void teletypeRubOut() { Writer().rubOut(); }

void teletypeClear() { Writer().clear(); }

}  // namespace qmx::pc
