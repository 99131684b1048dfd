// The screen image: an in-memory copy of the text screen that every drawing
// operation writes into, with the range changed since the last refresh, and
// the refresh that copies that range into video memory.
#pragma once

#include <algorithm>
#include <cstdint>

namespace qmx {

// One screen position, laid out as in PC text video memory.
struct CELL {
  uint8_t ch;
  uint8_t attr;
};
static_assert(sizeof(CELL) == 2, "a CELL must be exactly 2 bytes");

// Top row, left column, bottom row, right column, all inclusive. Empty when
// bottom < top or right < left.
struct RECT {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

// A RECT from int arguments (callers compute in int).
inline RECT makeRect(int top, int left, int bottom, int right) {
  return RECT{static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
              static_cast<int16_t>(right)};
}

// Stands for "the whole area" wherever a rectangle is clipped.
extern const RECT fullRect;

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;
constexpr int kScreenCells = kScreenRows * kScreenCols;

// Cell (r, c) is element r * 80 + c, the layout of display page 0.
extern CELL screenImage[kScreenCells];
// Lowest and highest element written since the last refresh; empty when
// changedFirst > changedLast (1999 and 0).
extern int16_t changedFirst;
extern int16_t changedLast;
extern int16_t changedFlag;
// Paragraph address of video memory: 0 until the first refresh.
extern uint16_t videoSegment;

// Clips source to rows 0..lastRow, columns 0..lastCol; 1 when the result is
// not empty. source and out may be the same RECT. Inline: every drawing
// operation clips.
inline int Wcliprect(const RECT* source, int lastRow, int lastCol, RECT* out) {
  RECT r = *source;
  r.top = std::max<int16_t>(r.top, 0);
  r.left = std::max<int16_t>(r.left, 0);
  r.bottom = static_cast<int16_t>(std::min<int>(r.bottom, lastRow));
  r.right = static_cast<int16_t>(std::min<int>(r.right, lastCol));
  *out = r;
  return (r.bottom >= r.top && r.left <= r.right) ? 1 : 0;
}
void Wcellfill(CELL* cells, int ch, int attr, int count);

// The four primitives that write into the image (screen coordinates).
void Wscrfill(const RECT* rect, int ch, int attr);
// direction 0 up, 1 down, 2 left, 3 right
void Wscrmove(const RECT* rect, int direction, int n);
void Wscrcells(int row, int column, const CELL* cells, int count);
void Wscrtext(int row, int column, int count, const char* text, int attr);

void Wrefresh();
// Refreshes unless a key is waiting.
void Wkeyready();
void Wresetchanged();
void Wvideocopy(int first, int count);

// Blank (zero) image, empty changed range, videoSegment 0.
void resetScreenState();

}  // namespace qmx
