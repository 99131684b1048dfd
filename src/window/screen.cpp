#include "window/screen.h"

#include <algorithm>
#include <cstring>

#include "pc/pc.h"
#include "window/video.h"

namespace qmx {

namespace {

constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;
// Cells copied in one vertical retrace, then cells copied byte by byte in
// horizontal retraces, on a colour adapter.
constexpr int kRetraceBlock = 240;
constexpr int kHorizontalBlock = 94;
constexpr int kLastRow = kScreenRows - 1;
constexpr int kLastCol = kScreenCols - 1;

void markChanged(int first, int last) {
  changedFlag = 1;
  if (first < changedFirst) changedFirst = static_cast<int16_t>(first);
  if (last > changedLast) changedLast = static_cast<int16_t>(last);
}

CELL* cellAt(int row, int column) { return &screenImage[row * kScreenCols + column]; }

// Copies count cells (at most a screen row or a block for video memory). A
// call to the library on purpose: the compiler's own copy for a length it
// knows to be short (a string instruction) takes longer to start than such a
// copy takes in the library.
void copyCells(void* to, const CELL* from, int count) { std::memmove(to, from, 2 * static_cast<size_t>(count)); }

// Copies cells of the image to the same place in video memory and tells the
// backend about them.
void copyToVideo(int first, int count) {
  copyCells(pc::videoMemory() + 2 * first, &screenImage[first], count);
  pc::videoChanged(first, count);
}

}  // namespace

const RECT fullRect = {0, 0, 9999, 9999};

CELL screenImage[kScreenCells];
int16_t changedFirst = kScreenCells - 1;
int16_t changedLast = 0;
int16_t changedFlag = 0;
uint16_t videoSegment = 0;

// The cell is stored as one 16-bit pattern, which the compiler turns into
// wide stores: a fill costs about what a memset of the same bytes does.
void Wcellfill(CELL* cells, int ch, int attr, int count) {
  const CELL cell = {static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
  uint16_t pattern;
  std::memcpy(&pattern, &cell, sizeof pattern);
  for (int i = 0; i < count; ++i) std::memcpy(&cells[i], &pattern, sizeof pattern);
}

void Wscrfill(const RECT* rect, int ch, int attr) {
  RECT r;
  if (!Wcliprect(rect, kLastRow, kLastCol, &r)) return;
  int width = r.right - r.left + 1;
  if (width == kScreenCols) {
    Wcellfill(cellAt(r.top, 0), ch, attr, (r.bottom - r.top + 1) * kScreenCols);
  } else if (width == 1) {
    const CELL cell = {static_cast<uint8_t>(ch), static_cast<uint8_t>(attr)};
    for (int row = r.top; row <= r.bottom; ++row) *cellAt(row, r.left) = cell;
  } else {
    for (int row = r.top; row <= r.bottom; ++row) Wcellfill(cellAt(row, r.left), ch, attr, width);
  }
  markChanged(r.top * kScreenCols + r.left, r.bottom * kScreenCols + r.right);
}

void Wscrmove(const RECT* rect, int direction, int n) {
  RECT src;
  if (!Wcliprect(rect, kLastRow, kLastCol, &src) || n <= 0) return;
  RECT dst = src;
  switch (direction) {
    case 0:
      dst.top = static_cast<int16_t>(dst.top - n);
      dst.bottom = static_cast<int16_t>(dst.bottom - n);
      break;
    case 1:
      dst.top = static_cast<int16_t>(dst.top + n);
      dst.bottom = static_cast<int16_t>(dst.bottom + n);
      break;
    case 2:
      dst.left = static_cast<int16_t>(dst.left - n);
      dst.right = static_cast<int16_t>(dst.right - n);
      break;
    case 3:
      dst.left = static_cast<int16_t>(dst.left + n);
      dst.right = static_cast<int16_t>(dst.right + n);
      break;
    default:
      return;
  }
  // Callers shorten the source so that the destination stays on the screen;
  // a move that would leave it writes nothing rather than outside the image.
  if (dst.top < 0 || dst.bottom > kLastRow || dst.left < 0 || dst.right > kLastCol) return;
  const int rows = src.bottom - src.top + 1;
  const size_t rowBytes = 2 * static_cast<size_t>(src.right - src.left + 1);
  if (src.left == 0 && src.right == kLastCol) {
    // Whole-width rows lie back to back: one overlap-safe block.
    std::memmove(cellAt(dst.top, 0), cellAt(src.top, 0), rows * rowBytes);
  } else if (direction == 1) {
    for (int i = rows - 1; i >= 0; --i)
      std::memmove(cellAt(dst.top + i, dst.left), cellAt(src.top + i, src.left), rowBytes);
  } else {
    for (int i = 0; i < rows; ++i) std::memmove(cellAt(dst.top + i, dst.left), cellAt(src.top + i, src.left), rowBytes);
  }
  markChanged(dst.top * kScreenCols + dst.left, dst.bottom * kScreenCols + dst.right);
}

void Wscrcells(int row, int column, const CELL* cells, int count) {
  if (row < 0 || row > kLastRow || column < 0 || column > kLastCol) return;
  count = std::min(count, kScreenCols - column);
  if (count <= 0) return;
  copyCells(cellAt(row, column), cells, count);
  int first = row * kScreenCols + column;
  markChanged(first, first + count - 1);
}

void Wscrtext(int row, int column, int count, const char* text, int attr) {
  if (row < 0 || row > kLastRow || column < 0 || column > kLastCol) return;
  count = std::min(count, kScreenCols - column);
  CELL* cell = cellAt(row, column);
  int written = 0;
  while (written < count && text[written] != '\0') {
    cell[written].ch = static_cast<uint8_t>(text[written]);
    cell[written].attr = static_cast<uint8_t>(attr);
    ++written;
  }
  if (written == 0) return;
  int first = row * kScreenCols + column;
  markChanged(first, first + written - 1);
}

void Wrefresh() {
  if (changedFlag) Wvideocopy(changedFirst, changedLast - changedFirst + 1);
  Wresetchanged();
}

void Wkeyready() {
  if (!Wkeywaiting()) Wrefresh();
}

void Wresetchanged() {
  changedFirst = kScreenCells - 1;
  changedLast = 0;
  changedFlag = 0;
}

void Wvideocopy(int first, int count) {
  if (videoSegment == 0) {
    int mode = 0;
    Wgetmode(&mode, nullptr, nullptr);
    videoSegment = mode == kBiosMonoMode ? kMonoSegment : kColourSegment;
  }
  if (videoSegment == kMonoSegment) {
    copyToVideo(first, count);
    return;
  }
  // A host display has no retrace to wait for; the colour copy keeps its
  // order and block sizes so that a backend sees the same sequence of blocks.
  while (count > 0) {
    int block = std::min(count, kRetraceBlock);
    copyToVideo(first, block);
    first += block;
    count -= block;
    if (count <= 0) break;
    block = std::min(count, kHorizontalBlock);
    copyToVideo(first, block);
    first += block;
    count -= block;
  }
}

void resetScreenState() {
  std::memset(screenImage, 0, sizeof screenImage);
  Wresetchanged();
  videoSegment = 0;
}

}  // namespace qmx
