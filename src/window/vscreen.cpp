#include "window/vscreen.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "window/output.h"
#include "window/video.h"
#include "window/windows.h"

namespace qmx {

namespace {

constexpr int kDefaultTitledFrameStyle = 3;

VSCREEN* screenAt(int vs) { return (vs >= 0 && vs < kMaxVScreens) ? vscreens[vs] : nullptr; }

void freeScreen(int vs) {
  VSCREEN* s = vscreens[vs];
  // All rows lie in one block that starts at row 0.
  if (s->rows) {
    delete[] s->rows[0];
    delete[] s->rows;
  }
  delete s;
  vscreens[vs] = nullptr;
}

// The virtual screen a window shows, or null for an index outside the table,
// a free slot, or a window that shows none: VSclose leaves the window's
// windowScreen entry behind, and it may name a screen of another window by
// now.
VSCREEN* screenOfWindow(int window) {
  if (window < 0 || window >= kMaxWindows || !windows[window]) return nullptr;
  VSCREEN* s = screenAt(windowScreen[window]);
  return (s && s->window == window) ? s : nullptr;
}

int16_t to16(int value) { return static_cast<int16_t>(value); }

// Stores text at (row, column) as VSputs does, without drawing; the number
// of cells it covers (text and blank fill), 0 outside the screen.
int storeText(VSCREEN* s, int row, int column, int width, const char* text, int attr) {
  if (row < 0 || row > s->lastRow || column < 0 || column > s->lastCol) return 0;
  const bool blankFill = width != kVSAll;
  width = std::min(width, s->lastCol - column + 1);
  CELL* cells = s->rows[row] + column;
  int stored = 0;
  for (; stored < width && text[stored] != '\0'; ++stored)
    cells[stored] = CELL{static_cast<uint8_t>(text[stored]), static_cast<uint8_t>(attr)};
  if (!blankFill) return stored;
  Wcellfill(cells + stored, ' ', attr, width - stored);
  return std::max(width, 0);
}

// r is clipped to the screen.
void storeFill(VSCREEN* s, const RECT& r, int ch, int attr) {
  const int width = r.right - r.left + 1;
  if (width == s->lastCol + 1)
    Wcellfill(s->rows[r.top], ch, attr, (r.bottom - r.top + 1) * width);  // whole rows: one run of the block
  else
    for (int row = r.top; row <= r.bottom; ++row) Wcellfill(s->rows[row] + r.left, ch, attr, width);
}

// Draws the stored cells of r (clipped to the screen) that lie in the view.
void showCells(const VSCREEN* s, const RECT& r) {
  int shownRows = 0;
  Winterior(s->window, &shownRows, nullptr, nullptr);
  const int firstShown = std::max<int>(r.top, s->viewRow);
  const int lastShown = std::min<int>(r.bottom, s->viewRow + shownRows - 1);
  const int from = std::max<int>(r.left, s->viewCol);
  if (from > r.right) return;
  for (int row = firstShown; row <= lastShown; ++row)
    Wputcells(s->window, row - s->viewRow, from - s->viewCol, s->rows[row] + from, r.right - from + 1);
}

}  // namespace

VSCREEN* vscreens[kMaxVScreens];
int16_t titledFrameStyle = kDefaultTitledFrameStyle;

int VSnew(int rows, int columns, const RECT* rect, const char* title, int attr) {
  // Sizes are 16-bit numbers; anything else could not be addressed later.
  if (rows <= 0 || columns <= 0 || rows > INT16_MAX || columns > INT16_MAX) return -1;
  int vs = 0;
  while (vs < kMaxVScreens && vscreens[vs]) ++vs;
  if (vs == kMaxVScreens) Werror("too many virtual screens");
  VSCREEN* s = new (std::nothrow) VSCREEN{};
  if (!s) return -1;
  vscreens[vs] = s;
  s->lastRow = to16(rows - 1);
  s->lastCol = to16(columns - 1);
  s->attr = to16(attr);
  // What was allocated before a failure is released again.
  s->rows = new (std::nothrow) CELL*[rows]();
  if (!s->rows) {
    freeScreen(vs);
    return -1;
  }
  // One block for all rows: one allocation and one fill. Everything else
  // reaches a row only through its row pointer.
  CELL* cells = new (std::nothrow) CELL[static_cast<size_t>(rows) * columns];
  if (!cells) {
    freeScreen(vs);
    return -1;
  }
  for (int row = 0; row < rows; ++row) s->rows[row] = cells + static_cast<size_t>(row) * columns;
  Wcellfill(cells, ' ', attr, rows * columns);
  // Without a window record of its own the screen would take over window 0.
  const int window = Wnew(VSrepaint);
  if (window == 0) {
    freeScreen(vs);
    return -1;
  }
  s->window = to16(window);
  windowScreen[window] = to16(vs);
  RECT place = *rect;
  if (title) {
    Wframe(window, titledFrameStyle, attr, title);
    place = makeRect(rect->top - 1, rect->left - 1, rect->bottom + 1, rect->right + 1);
  } else {
    Wframe(window, 0, attr, nullptr);
  }
  Wplace(window, &place);
  Wgoto(window, 0, 0);
  Wcursor(window, 0);
  return vs;
}

void VSclose(int vs) {
  VSCREEN* s = screenAt(vs);
  if (!s) return;
  Wclose(s->window);
  freeScreen(vs);
}

int VSwindow(int vs) { return vscreens[vs]->window; }

int VSrepaint(int window, const RECT* rect) {
  const VSCREEN* s = screenOfWindow(window);
  if (!s) return 0;
  int rows = 0, columns = 0;
  Winterior(window, &rows, &columns, nullptr);
  RECT r;
  if (!Wcliprect(rect, rows - 1, columns - 1, &r)) return 0;
  for (int i = r.top; i <= r.bottom; ++i) {
    const int v = s->viewRow + i;
    if (v > s->lastRow) {
      const RECT rest = makeRect(i, r.left, r.bottom, r.right);
      Wfill(window, &rest, ' ', s->attr);
      break;
    }
    const int first = s->viewCol + r.left;
    const int last = std::min(s->viewCol + r.right, static_cast<int>(s->lastCol));
    if (first <= last) Wputcells(window, i, r.left, s->rows[v] + first, last - first + 1);
    if (s->viewCol + r.right > s->lastCol)
      Whline(window, i, std::max<int>(r.left, s->lastCol - s->viewCol + 1), r.right, ' ', s->attr);
  }
  return 0;
}

void VSputs(int vs, int row, int column, int width, const char* text, int attr) {
  VSCREEN* s = screenAt(vs);
  if (!s) return;
  const int stored = storeText(s, row, column, width, text, attr);
  if (stored > 0) showCells(s, makeRect(row, column, row, column + stored - 1));
}

void VSfill(int vs, const RECT* rect, int ch, int attr) {
  VSCREEN* s = screenAt(vs);
  RECT r;
  if (!s || !Wcliprect(rect, s->lastRow, s->lastCol, &r)) return;
  storeFill(s, r, ch, attr);
  showCells(s, r);
}

void VSstore(int vs, int row, int column, int width, const char* text, int attr) {
  VSCREEN* s = screenAt(vs);
  if (s) storeText(s, row, column, width, text, attr);
}

void VSstorefill(int vs, const RECT* rect, int ch, int attr) {
  VSCREEN* s = screenAt(vs);
  RECT r;
  if (s && Wcliprect(rect, s->lastRow, s->lastCol, &r)) storeFill(s, r, ch, attr);
}

void VSshow(int vs, const RECT* rect) {
  const VSCREEN* s = screenAt(vs);
  RECT r;
  if (s && Wcliprect(rect, s->lastRow, s->lastCol, &r)) showCells(s, r);
}

void VSgoto(int vs, int row, int column) {
  VSCREEN* s = screenAt(vs);
  if (!s) return;
  if (row == kVSAll) row = s->curRow;
  if (column == kVSAll) column = s->curCol;
  if (row < 0 || row > s->lastRow || column < 0 || column > s->lastCol) return;
  s->curRow = to16(row);
  s->curCol = to16(column);
  const int window = s->window;
  int rows = 0, columns = 0;
  Winterior(window, &rows, &columns, nullptr);
  if (rows <= 0 || columns <= 0) return;
  const bool rowInView = s->viewRow <= row && row < s->viewRow + rows;
  const bool columnInView = s->viewCol <= column && column < s->viewCol + columns;
  if (rowInView) {
    if (column < s->viewCol)
      VSscroll(window, 2, s->viewCol - column);
    else if (column >= s->viewCol + columns)
      VSscroll(window, 3, column - s->viewCol - columns + 1);
  } else if (columnInView) {
    if (row < s->viewRow)
      VSscroll(window, 0, s->viewRow - row);
    else
      VSscroll(window, 1, row - s->viewRow - rows + 1);
  } else {
    // Neither in view: centre the cursor, even if blanks then show past the
    // far edges.
    s->viewRow = to16(std::max(0, row - rows / 2));
    s->viewCol = to16(std::max(0, column - columns / 2));
    const RECT interior = makeRect(0, 0, rows - 1, columns - 1);
    VSrepaint(window, &interior);
  }
  Wgoto(window, row - s->viewRow, column - s->viewCol);
}

void VSscroll(int window, int direction, int n) {
  VSCREEN* s = screenOfWindow(window);
  if (!s) return;
  const int vs = windowScreen[window];
  int rows = 0, columns = 0;
  Winterior(window, &rows, &columns, nullptr);
  const int lastShownRow = rows - 1, lastShownCol = columns - 1;  // R and C
  const RECT interior = makeRect(0, 0, lastShownRow, lastShownCol);
  RECT area = interior;
  // When the picture moved on the screen only the uncovered strip is
  // repainted; otherwise the whole interior.
  switch (direction) {
    case 0:
      n = std::min<int>(n, s->viewRow);
      if (n <= 0) return;
      s->viewRow = to16(s->viewRow - n);
      s->curRow = to16(std::min(s->curRow, to16(s->viewRow + lastShownRow)));
      if (Wscroll(window, &interior, 1, n)) area.bottom = to16(n - 1);
      break;
    case 1:
      n = std::min(n, s->lastRow - lastShownRow - s->viewRow);
      if (n <= 0) return;
      s->viewRow = to16(s->viewRow + n);
      s->curRow = std::max(s->curRow, s->viewRow);
      if (Wscroll(window, &interior, 0, n)) area.top = to16(lastShownRow - n + 1);
      break;
    case 2:
      n = std::min<int>(n, s->viewCol);
      if (n <= 0) return;
      s->viewCol = to16(s->viewCol - n);
      s->curCol = to16(std::min(s->curCol, to16(s->viewCol + lastShownCol)));
      if (Wscroll(window, &interior, 3, n)) area.right = to16(n - 1);
      break;
    case 3:
      n = std::min(n, s->lastCol - lastShownCol - s->viewCol);
      if (n <= 0) return;
      s->viewCol = to16(s->viewCol + n);
      s->curCol = std::max(s->curCol, s->viewCol);
      if (Wscroll(window, &interior, 2, n)) area.left = to16(lastShownCol - n + 1);
      break;
    default:
      return;
  }
  VSrepaint(window, &area);
  // Place the cursor again; the view follows it in the other direction.
  VSgoto(vs, kVSAll, kVSAll);
}

void VScursor(int vs, int flag) {
  const VSCREEN* s = screenAt(vs);
  if (s) Wcursor(s->window, flag);
}

void resetVScreenState() {
  for (int vs = 0; vs < kMaxVScreens; ++vs)
    if (vscreens[vs]) freeScreen(vs);
  titledFrameStyle = kDefaultTitledFrameStyle;
}

}  // namespace qmx
