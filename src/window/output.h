// Window output: every operation takes interior coordinates and clips to the
// interior. The top window writes straight into the screen image; any other
// window writes only into the cells that ownerMap gives it.
#pragma once

#include "window/screen.h"

namespace qmx {

void Wfill(int window, const RECT* rect, int ch, int attr);
void Whline(int window, int row, int firstColumn, int lastColumn, int ch, int attr);
void Wvline(int window, int firstRow, int lastRow, int column, int ch, int attr);
void Wputs(int window, int row, int column, int count, const char* text, int attr);
void Wputcells(int window, int row, int column, const CELL* cells, int count);
// Moves the window's picture; direction 0 up, 1 down, 2 left, 3 right.
// 0 when nothing moved because the window is not on top (the caller then
// repaints the whole rectangle), else 1 (the caller repaints the uncovered
// strip).
int Wscroll(int window, const RECT* rect, int direction, int n);
void Wgoto(int window, int row, int column);
void Wcursor(int window, int flag);

}  // namespace qmx
