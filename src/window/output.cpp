#include "window/output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "window/video.h"
#include "window/windows.h"

namespace qmx {

namespace {

// A fill on a covered window this wide or wider stops the program
// ("Wfill 1").
constexpr int kFillBuffer = 100;

// Whether ownerMap gives the window every cell first .. end - 1 of the row,
// eight cells at a time: most rows of a covered window are not covered at
// all, and they then go out as one run.
bool ownsAll(int window, const uint8_t* owners, int first, int end) {
  const uint8_t self = static_cast<uint8_t>(window);
  const uint64_t eightSelves = 0x0101010101010101ull * self;
  int c = first;
  for (; c + 8 <= end; c += 8) {
    uint64_t eight;
    std::memcpy(&eight, owners + c, sizeof eight);
    if (eight != eightSelves) return false;
  }
  for (; c < end; ++c)
    if (owners[c] != self) return false;
  return true;
}

// Interior columns column .. end - 1 of one interior row of a covered window:
// each run of cells that ownerMap gives to the window is handed to write
// (first column, column after the run); the others are skipped.
template <typename Write>
void forOwnedRuns(int window, int screenRow, int screenColumn0, int column, int end, Write write) {
  const uint8_t* owners = ownerMap[screenRow] + screenColumn0;
  if (ownsAll(window, owners, column, end)) {
    if (column < end) write(column, end);
    return;
  }
  int c = column;
  while (c < end) {
    while (c < end && owners[c] != window) ++c;
    const int runStart = c;
    while (c < end && owners[c] == window) ++c;
    if (runStart < c) write(runStart, c);
  }
}

}  // namespace

void Wfill(int window, const RECT* rect, int ch, int attr) {
  int rows = 0, columns = 0, inset = 0;
  Winterior(window, &rows, &columns, &inset);
  RECT r;
  if (!Wcliprect(rect, rows - 1, columns - 1, &r)) return;
  const WINDOW* w = windows[window];
  const int top = w->top + inset, left = w->left + inset;
  const RECT screen = makeRect(top + r.top, left + r.left, top + r.bottom, left + r.right);
  if (Wistop(window)) {
    Wscrfill(&screen, ch, attr);
    return;
  }
  if (r.right - r.left + 1 >= kFillBuffer) Werror("Wfill 1");
  // A covered window writes each row as Wputs writes a text of the character
  // repeated: a character 0 makes that text empty, so nothing is written.
  if (static_cast<uint8_t>(ch) == 0) return;
  bool whole = true;
  for (int row = screen.top; whole && row <= screen.bottom; ++row)
    whole = ownsAll(window, ownerMap[row], screen.left, screen.right + 1);
  if (whole) {
    Wscrfill(&screen, ch, attr);
    return;
  }
  for (int row = r.top; row <= r.bottom; ++row) {
    const int screenRow = top + row;
    forOwnedRuns(window, screenRow, left, r.left, r.right + 1, [&](int first, int after) {
      const RECT run = makeRect(screenRow, left + first, screenRow, left + after - 1);
      Wscrfill(&run, ch, attr);
    });
  }
}

void Whline(int window, int row, int firstColumn, int lastColumn, int ch, int attr) {
  const RECT r = makeRect(row, firstColumn, row, lastColumn);
  Wfill(window, &r, ch, attr);
}

void Wvline(int window, int firstRow, int lastRow, int column, int ch, int attr) {
  const RECT r = makeRect(firstRow, column, lastRow, column);
  Wfill(window, &r, ch, attr);
}

void Wputs(int window, int row, int column, int count, const char* text, int attr) {
  if (row < 0 || column < 0) return;
  int rows = 0, columns = 0, inset = 0;
  Winterior(window, &rows, &columns, &inset);
  if (row >= rows || column >= columns) return;
  const WINDOW* w = windows[window];
  const int screenRow = w->top + inset + row;
  const int screenColumn0 = w->left + inset;
  if (Wistop(window)) {
    Wscrtext(screenRow, screenColumn0 + column, std::min(count, columns - column), text, attr);
    return;
  }
  const int limit = std::min(column + std::max(count, 0), columns);
  int end = column;
  while (end < limit && text[end - column] != '\0') ++end;
  forOwnedRuns(window, screenRow, screenColumn0, column, end, [&](int first, int after) {
    Wscrtext(screenRow, screenColumn0 + first, after - first, text + (first - column), attr);
  });
}

void Wputcells(int window, int row, int column, const CELL* cells, int count) {
  if (row < 0 || column < 0 || count <= 0) return;
  int rows = 0, columns = 0, inset = 0;
  Winterior(window, &rows, &columns, &inset);
  if (row >= rows || column >= columns) return;
  count = std::min(count, columns - column);
  const WINDOW* w = windows[window];
  const int screenRow = w->top + inset + row;
  const int screenColumn0 = w->left + inset;
  if (Wistop(window)) {
    Wscrcells(screenRow, screenColumn0 + column, cells, count);
    return;
  }
  forOwnedRuns(window, screenRow, screenColumn0, column, column + count, [&](int first, int after) {
    Wscrcells(screenRow, screenColumn0 + first, cells + (first - column), after - first);
  });
}

int Wscroll(int window, const RECT* rect, int direction, int n) {
  if (!Wistop(window)) return 0;
  int rows = 0, columns = 0, inset = 0;
  Winterior(window, &rows, &columns, &inset);
  RECT r;
  if (!Wcliprect(rect, rows - 1, columns - 1, &r)) return 1;
  // The destination must stay inside the interior.
  int top = r.top, left = r.left, bottom = r.bottom, right = r.right;
  switch (direction) {
    case 0:
      top = std::max(top, n);
      break;
    case 1:
      bottom = std::min(bottom, rows - n - 1);
      break;
    case 2:
      left = std::max(left, n);
      break;
    case 3:
      right = std::min(right, columns - n - 1);
      break;
    default:
      return 1;
  }
  if (bottom < top || right < left) return 1;
  const WINDOW* w = windows[window];
  const int rowOffset = w->top + inset, columnOffset = w->left + inset;
  const RECT screen = makeRect(rowOffset + top, columnOffset + left, rowOffset + bottom, columnOffset + right);
  Wscrmove(&screen, direction, n);
  return 1;
}

void Wgoto(int window, int row, int column) {
  int rows = 0, columns = 0, inset = 0;
  Winterior(window, &rows, &columns, &inset);
  if (row < 0 || row >= rows || column < 0 || column >= columns) return;
  WINDOW* w = windows[window];
  w->curRow = static_cast<int16_t>(row);
  w->curCol = static_cast<int16_t>(column);
  if (Wistop(window)) Wsetcursor(w->top + inset + row, w->left + inset + column);
}

void Wcursor(int window, int flag) {
  WINDOW* w = windows[window];
  w->cursorOn = static_cast<int16_t>(flag);
  if (Wistop(window) && flag != 0)
    Wcurshape(w->cursorStart, w->cursorEnd);
  else
    Wcurshape(32, 0);
}

}  // namespace qmx
