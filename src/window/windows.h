// Stacked windows with frames and titles. A window stores no contents: when
// part of it becomes visible the library redraws its frame and asks its
// repaint handler for the interior. ownerMap names the window visible at
// every screen cell.
#pragma once

#include <cstdint>

#include "window/screen.h"

namespace qmx {

constexpr int kMaxWindows = 25;

// Called with a RECT in interior coordinates, clipped to the interior and
// not empty; it redraws that part with the window output operations. The
// result is ignored.
using RepaintHandler = int (*)(int window, const RECT* rect);

struct WINDOW {
  int16_t top;  // outer rectangle, frame included, screen coordinates
  int16_t left;
  int16_t bottom;
  int16_t right;
  int16_t style;  // 0 none, 1 double on top / single below, 2 single, 3 double, 4 blank
  int16_t frameAttr;
  char* title;  // the window's own copy, or null
  int16_t zoomed;
  int16_t curRow;  // interior coordinates
  int16_t curCol;
  int16_t cursorOn;
  int16_t cursorStart;
  int16_t cursorEnd;
  RepaintHandler repaint;
};

extern WINDOW* windows[kMaxWindows];
// Bottom of the stack first; window 0 is always the first entry.
extern int16_t windowStack[kMaxWindows];
extern int16_t stackCount;
// maxRow + 1 row pointers, each to maxCol + 1 window indices.
extern uint8_t** ownerMap;
// The virtual screen shown in each window, -1 for none.
extern int16_t windowScreen[kMaxWindows];
extern int16_t maxRow;
extern int16_t maxCol;
// Sets 0 single, 1 double, 2 blank: top-left, top-right, bottom-right,
// bottom-left, horizontal, vertical.
extern const uint8_t frameChars[3][6];

void Winit();
void Wend();
int Wnew(RepaintHandler handler);
void Wplace(int window, const RECT* rect);
// A null title keeps the current one; "" gives a frame without title.
void Wframe(int window, int style, int attr, const char* title);
void Wclose(int window);
// The outer rectangle, or (framed window, flag 0) the interior.
void Wrect(int window, RECT* out, int flag);

// Used inside the library.
void Wraise(int window);
// Interior size and the frame's width (0 or 1). Inline: every output
// operation asks for them.
inline void Winterior(int window, int* rows, int* columns, int* inset) {
  const WINDOW* w = windows[window];
  const int frame = w->style != 0 ? 2 : 0;
  if (rows) *rows = w->bottom - w->top + 1 - frame;
  if (columns) *columns = w->right - w->left + 1 - frame;
  if (inset) *inset = frame / 2;
}
inline int Wistop(int window) { return (stackCount > 0 && windowStack[stackCount - 1] == window) ? 1 : 0; }
void Wdrawframe(int window, const RECT* rect);  // outer coordinates
void Wexpose(const RECT* rect);                 // screen coordinates
void Wrepaint(int window, const RECT* rect);    // outer coordinates
int Wblankrepaint(int window, const RECT* rect);

// Frees every window record, title and the ownership map; empty stack.
void resetWindowStackState();

}  // namespace qmx
