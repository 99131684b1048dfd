/*
 * Manages a stack of overlapping text windows and decides which window owns each screen cell.
 * windowStack runs from bottom to top, and ownerMap holds a window index for each cell. Wplace,
 * Wraise and Wclose change the stack or a rectangle and then call Wexpose, which reassigns the
 * cells of the affected area and repaints the windows that own some of them. Wrepaint draws the
 * frame first and then hands the interior part to the window's repaint handler. Winit must run
 * before the others, because it allocates ownerMap and stacks the background.
 */
#include "window/windows.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "window/output.h"
#include "window/video.h"

namespace qmx {

namespace {

constexpr int kBlankAttr = 7;
constexpr int kNewCursorStart = 6;
constexpr int kNewCursorEnd = 7;
// The order matches the columns of frameChars.
enum FrameChar { kTopLeft, kTopRight, kBottomRight, kBottomLeft, kHorizontal, kVertical };

// Window 0, the background, is part of the library's static data.
WINDOW backgroundWindow;

// A window already on the stack keeps its depth, so Wplace can move a covered window without
// raising it. As no index is entered twice, windowStack cannot overflow.
void stackPush(int window) {
  for (int i = 0; i < stackCount; ++i)
    if (windowStack[i] == window) return;
  int previousTop = stackCount > 0 ? windowStack[stackCount - 1] : -1;
  windowStack[stackCount++] = static_cast<int16_t>(window);
  // The old top window is no longer on top: a style 1 frame turns single.
  if (previousTop >= 0) Wdrawframe(previousTop, &fullRect);
}

// The others keep their order: removing 3 from 0, 3, 5 leaves 0, 5. A window that is not stacked
// changes nothing.
void stackRemove(int window) {
  for (int i = 0; i < stackCount; ++i) {
    if (windowStack[i] != window) continue;
    for (int j = i + 1; j < stackCount; ++j) windowStack[j - 1] = windowStack[j];
    --stackCount;
    return;
  }
}

bool onStack(int window) {
  for (int i = 0; i < stackCount; ++i)
    if (windowStack[i] == window) return true;
  return false;
}

RECT outerRect(const WINDOW* w) { return RECT{w->top, w->left, w->bottom, w->right}; }

// The window's cursor position and visibility reach the hardware.
void restoreCursor(int window) {
  const WINDOW* w = windows[window];
  Wgoto(window, w->curRow, w->curCol);
  Wcursor(window, w->cursorOn);
}

// Relies on maxRow still having the value used for the allocation.
void freeOwnerMap() {
  if (!ownerMap) return;
  for (int row = 0; row <= maxRow; ++row) delete[] ownerMap[row];
  delete[] ownerMap;
  ownerMap = nullptr;
}

// Not for window 0, whose record is static and must not be deleted.
void freeWindow(int window) {
  delete[] windows[window]->title;
  delete windows[window];
  windows[window] = nullptr;
}

void putChar(int window, int row, int column, uint8_t ch, int attr) {
  const char text[2] = {static_cast<char>(ch), '\0'};
  Wputs(window, row, column, 1, text, attr);
}

}  // namespace

WINDOW* windows[kMaxWindows];
int16_t windowStack[kMaxWindows];
int16_t stackCount = 0;
uint8_t** ownerMap = nullptr;
int16_t windowScreen[kMaxWindows];
int16_t maxRow = 0;
int16_t maxCol = 0;

const uint8_t frameChars[3][6] = {
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
};

// Gives screen coordinates: the outer rectangle when flag is nonzero or the window has no frame,
// else the interior. A framed window at 0, 0, 10, 20 has the interior 1, 1, 9, 19.
void Wrect(int window, RECT* out, int flag) {
  const WINDOW* w = windows[window];
  *out = outerRect(w);
  if (w->style != 0 && flag == 0) *out = makeRect(w->top + 1, w->left + 1, w->bottom - 1, w->right - 1);
}

int Wblankrepaint(int window, const RECT* rect) {
  Wfill(window, rect, ' ', kBlankAttr);
  return 0;
}

// The CELL layout (2 bytes, character then attribute) is checked when the
// program is compiled (screen.h), so there is nothing left to check here.
void Winit() {
  Wvideoinit();
  maxRow = static_cast<int16_t>(Wrows() - 1);
  maxCol = static_cast<int16_t>(Wcols() - 1);
  ownerMap = new (std::nothrow) uint8_t*[maxRow + 1]();
  if (!ownerMap) Werror("out of memory");
  for (int row = 0; row <= maxRow; ++row) {
    // The trailing () zeroes the row, so its cells start out owned by window 0.
    ownerMap[row] = new (std::nothrow) uint8_t[maxCol + 1]();
    if (!ownerMap[row]) Werror("out of memory");
  }
  backgroundWindow =
      WINDOW{0, 0, maxRow, maxCol, 0, kBlankAttr, nullptr, 0, 0, 0, 0, kNewCursorStart, kNewCursorEnd, Wblankrepaint};
  windows[0] = &backgroundWindow;
  // Comes after the map, the limits and windows[0] are set, because raising the background
  // repaints the screen through all of them.
  Wraise(0);
  // -1 marks a window that shows no virtual screen; 0 would name the first one.
  std::fill(std::begin(windowScreen), std::end(windowScreen), -1);
}

void Wend() {
  // Only the map is released here; window records and the stack stay until resetWindowStackState.
  freeOwnerMap();
  // Not refreshed: the display keeps the last picture.
  Wscrfill(&fullRect, ' ', kBlankAttr);
  Woverscan(0);
  Wsetcursor(24, 0);
  // Brings back the shape saved during Wvideoinit.
  Wcurshape(-1, 0);
}

int Wnew(RepaintHandler handler) {
  // The stack counts placed windows only, so the search for a free slot below needs its own check.
  if (stackCount == kMaxWindows) Werror("too many windows");
  int slot = 0;
  while (slot < kMaxWindows && windows[slot]) ++slot;
  if (slot == kMaxWindows) Werror("Wnew - invalid numwinds");
  WINDOW* w = new (std::nothrow) WINDOW;
  // 0 can mean failure because Winit has already given slot 0 to the background; VSnew tests for
  // it.
  if (!w) return 0;
  *w = WINDOW{0, 0, 0, 0, 2, kBlankAttr, nullptr, 0, 0, 0, 0, kNewCursorStart, kNewCursorEnd, handler};
  // The window is not stacked yet, so Wexpose passes over it until Wplace is called.
  windows[slot] = w;
  return slot;
}

void Wplace(int window, const RECT* rect) {
  WINDOW* w = windows[window];
  const int height = rect->bottom - rect->top + 1;
  const int width = rect->right - rect->left + 1;
  // -1 is accepted for top and left so that a frame can lie just off the screen. A refused
  // rectangle leaves the window as it was.
  if (rect->top < -1 || rect->top > maxRow || rect->left < -1 || rect->left > maxCol || height < 1 || width < 1) return;
  // A frame that would lie on or beyond every edge: the window goes full
  // screen without one.
  const bool zoom = rect->top < 0 && rect->left < 0 && height > maxRow + 1 && width > maxCol + 1;
  RECT clipped;
  Wcliprect(rect, maxRow, maxCol, &clipped);
  RECT exposed = clipped;
  // A window that moves also uncovers its old cells, so the exposed area spans both places: from
  // rows 2-5 to rows 8-10 it is rows 2-10. The old rectangle must be read before it is overwritten
  // below.
  if (onStack(window)) {
    exposed = makeRect(std::min(clipped.top, w->top), std::min(clipped.left, w->left),
                       std::max(clipped.bottom, w->bottom), std::max(clipped.right, w->right));
  }
  w->top = clipped.top;
  w->left = clipped.left;
  w->bottom = clipped.bottom;
  w->right = clipped.right;
  stackPush(window);
  Wexpose(&exposed);
  // On a 25 by 80 screen, -1, -1, 25, 80 has height 27 and width 82 and so zooms. The second
  // Wplace starts at 0, 0, so it cannot zoom again; it repaints the window with the frame's cells
  // now part of the interior.
  if (zoom && !w->zoomed) {
    w->zoomed = 1;
    w->style = 0;
    const RECT full = makeRect(0, 0, maxRow, maxCol);
    Wplace(window, &full);
  }
  Wcursor(window, w->cursorOn);
}

void Wframe(int window, int style, int attr, const char* title) {
  WINDOW* w = windows[window];
  w->style = static_cast<int16_t>(style);
  w->frameAttr = static_cast<int16_t>(attr);
  // A null title keeps the present one. If the copy cannot be allocated, the window ends up
  // without a title.
  if (title) {
    // Copied before the old copy is freed: the caller may pass the window's
    // own title.
    size_t size = std::strlen(title) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy) std::memcpy(copy, title, size);
    delete[] w->title;
    w->title = copy;
  }
  // Redraws the frame only, not the interior. Before the first Wplace the rectangle is a single
  // cell and nothing is drawn.
  Wdrawframe(window, &fullRect);
}

void Wclose(int window) {
  if (window <= 0 || window >= kMaxWindows || !windows[window]) return;
  // Off the stack first, so that Wexpose gives the cells to the windows beneath. The record is
  // freed last because its rectangle is still needed.
  stackRemove(window);
  const RECT area = outerRect(windows[window]);
  Wexpose(&area);
  if (stackCount > 0) {
    int top = windowStack[stackCount - 1];
    Wdrawframe(top, &fullRect);  // a style 1 frame turns double
    restoreCursor(top);
  }
  freeWindow(window);
}

void Wraise(int window) {
  if (Wistop(window)) return;
  // Without this removal stackPush would find the window and leave it at its old depth.
  stackRemove(window);
  stackPush(window);
  const RECT area = outerRect(windows[window]);
  Wexpose(&area);
  restoreCursor(window);
}

void Wexpose(const RECT* rect) {
  RECT r;
  if (!Wcliprect(rect, maxRow, maxCol, &r)) return;
  // Going from bottom to top lets higher windows overwrite lower ones: a cell shared by 0, 3 and
  // 5, stacked in that order, ends up with 5. The map stores bytes, so an index must fit in one.
  for (int i = 0; i < stackCount; ++i) {
    const int index = windowStack[i];
    const WINDOW* w = windows[index];
    RECT cut = makeRect(std::max(r.top, w->top), std::max(r.left, w->left), std::min(r.bottom, w->bottom),
                        std::min(r.right, w->right));
    if (cut.bottom < cut.top || cut.right < cut.left) continue;
    for (int row = cut.top; row <= cut.bottom; ++row)
      std::memset(ownerMap[row] + cut.left, index, cut.right - cut.left + 1);
  }
  // Windows that own no cell of the area are fully covered there and need no repaint.
  bool visible[kMaxWindows] = {};
  for (int row = r.top; row <= r.bottom; ++row)
    for (int column = r.left; column <= r.right; ++column) visible[ownerMap[row][column]] = true;
  for (int i = 0; i < stackCount; ++i) {
    const int index = windowStack[i];
    if (!visible[index]) continue;
    const WINDOW* w = windows[index];
    // Turns screen coordinates into ones relative to the window's outer corner: screen row 5 is
    // row 2 of a window whose top is 3.
    RECT outer = makeRect(r.top - w->top, r.left - w->left, r.bottom - w->top, r.right - w->left);
    if (Wcliprect(&outer, w->bottom - w->top, w->right - w->left, &outer)) Wrepaint(index, &outer);
  }
}

void Wrepaint(int window, const RECT* rect) {
  Wdrawframe(window, rect);
  const WINDOW* w = windows[window];
  RECT r = *rect;
  if (w->style != 0) {
    int rows = 0, columns = 0;
    Winterior(window, &rows, &columns, nullptr);
    // Interior coordinates start one cell inside the frame: outer rows 0-4 become -1 to 3 and are
    // clipped to 0-3. If only frame cells were exposed, nothing is left and the handler is not
    // called.
    r = makeRect(r.top - 1, r.left - 1, r.bottom - 1, r.right - 1);
    if (!Wcliprect(&r, rows - 1, columns - 1, &r)) return;
  }
  if (w->repaint) w->repaint(window, &r);
}

void Wdrawframe(int window, const RECT* rect) {
  WINDOW* w = windows[window];
  const int height = w->bottom - w->top;  // H
  const int width = w->right - w->left;   // W
  // A window one cell high or wide has no room for a frame.
  if (height == 0 || width == 0) return;
  RECT c;
  if (!Wcliprect(rect, height, width, &c)) return;
  const uint8_t* set;
  // Style 1 depends on the stack, which is why stackPush and Wclose redraw the frame of a window
  // that loses or gains the top. Other styles, 0 included, draw nothing.
  switch (w->style) {
    case 1:
      set = frameChars[Wistop(window) ? 1 : 0];
      break;
    case 2:
      set = frameChars[0];
      break;
    case 3:
      set = frameChars[1];
      break;
    case 4:
      set = frameChars[2];
      break;
    default:
      return;
  }
  // The edges between the corners, limited to the part asked for.
  const int rowLo = std::max<int>(c.top, 1), rowHi = std::min<int>(c.bottom, height - 1);
  const int colLo = std::max<int>(c.left, 1), colHi = std::min<int>(c.right, width - 1);
  const int attr = w->frameAttr;
  // Frameless while drawing, so that output addresses the outer rectangle.
  const int16_t style = w->style;
  w->style = 0;
  if (c.top == 0) {
    if (c.left == 0) putChar(window, 0, 0, set[kTopLeft], attr);
    char title[kScreenCols + 1];
    int length = 0;
    // The title starts at column 1 and stops at colHi, so it cannot reach the right corner or
    // overrun the buffer. Its spaces turn into line characters.
    for (const char* t = w->title; t && *t && 1 + length <= colHi; ++t)
      title[length++] = *t == ' ' ? static_cast<char>(set[kHorizontal]) : *t;
    title[length] = '\0';
    // title[0] belongs to column 1. With colLo 3 and length 5, three characters starting at
    // title[2] go to columns 3-5, and the line continues from column 6.
    if (colLo <= length) Wputs(window, 0, colLo, length - colLo + 1, title + colLo - 1, attr);
    Whline(window, 0, std::max(length + 1, colLo), colHi, set[kHorizontal], attr);
    if (c.right == width) putChar(window, 0, width, set[kTopRight], attr);
  }
  if (c.left == 0) Wvline(window, rowLo, rowHi, 0, set[kVertical], attr);
  if (c.right == width) Wvline(window, rowLo, rowHi, width, set[kVertical], attr);
  if (c.bottom == height) {
    if (c.left == 0) putChar(window, height, 0, set[kBottomLeft], attr);
    Whline(window, height, colLo, colHi, set[kHorizontal], attr);
    if (c.right == width) putChar(window, height, width, set[kBottomRight], attr);
  }
  // The early returns all come before the style is cleared, so none of them can leave it at 0.
  w->style = style;
}

void resetWindowStackState() {
  for (int window = 1; window < kMaxWindows; ++window)
    if (windows[window]) freeWindow(window);
  windows[0] = nullptr;
  backgroundWindow = WINDOW{};
  // Must come before maxRow is cleared, or the rows after the first would not be freed.
  freeOwnerMap();
  stackCount = 0;
  std::fill(std::begin(windowStack), std::end(windowStack), 0);
  std::fill(std::begin(windowScreen), std::end(windowScreen), 0);
  maxRow = 0;
  maxCol = 0;
}

}  // namespace qmx
