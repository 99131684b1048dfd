// Virtual screens: CELL arrays of any size owned by the library, each shown
// through a window whose interior is a scrolling view that follows the
// cursor. They keep their contents, so a covered one repaints itself.
#pragma once

#include <cstdint>

#include "window/screen.h"

namespace qmx {

constexpr int kMaxVScreens = 25;
// Width that writes a whole text without blank fill; also "keep the current
// value" for VSgoto and "as far as possible" for VSscroll.
constexpr int kVSAll = 9999;

struct VSCREEN {
  int16_t window;
  int16_t viewRow;  // virtual-screen cell shown in interior cell (0, 0)
  int16_t viewCol;
  int16_t lastRow;  // rows - 1
  int16_t lastCol;  // columns - 1
  int16_t curRow;
  int16_t curCol;
  int16_t attr;  // blanks of a new screen and past its edges
  CELL** rows;   // lastRow + 1 rows of lastCol + 1 cells, back to back in one block
};

extern VSCREEN* vscreens[kMaxVScreens];
// Frame style of titled virtual screens.
extern int16_t titledFrameStyle;

// rect is the interior when a title is given (the frame goes around it),
// else the whole window. -1 when memory runs out or rows or columns is not
// positive.
int VSnew(int rows, int columns, const RECT* rect, const char* title, int attr);
void VSclose(int vs);
int VSwindow(int vs);
void VSputs(int vs, int row, int column, int width, const char* text, int attr);
void VSfill(int vs, const RECT* rect, int ch, int attr);
// VSputs and VSfill without drawing, for a picture made of many small
// pieces: VSshow then draws the stored cells of rect that are in view, as
// the single calls would have left them.
void VSstore(int vs, int row, int column, int width, const char* text, int attr);
void VSstorefill(int vs, const RECT* rect, int ch, int attr);
void VSshow(int vs, const RECT* rect);
void VSgoto(int vs, int row, int column);
// Takes the window index (VSwindow); direction 0 up, 1 down, 2 left, 3 right.
void VSscroll(int window, int direction, int n);
void VScursor(int vs, int flag);
int VSrepaint(int window, const RECT* rect);

// Frees every virtual screen (not their windows); titledFrameStyle 3.
void resetVScreenState();

}  // namespace qmx
