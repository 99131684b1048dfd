// What the video BIOS remembers of the text adapter: the mode, the page
// shown, the cursor's place and shape, and the border. The machine layer
// keeps the one adapter (pc.h: videoAdapter) as the BIOS calls set it and
// tells the backend what changed (Backend::adapterChanged); a backend shows
// what it says and keeps none of its own.
#pragma once

#include "pc/pc.h"

namespace qmx::pc {

constexpr int kColourMode = 3;
constexpr int kMonoMode = 7;

struct VideoBiosState {
  int mode = kColourMode;
  int page = 0;
  int cursorRow = 0;
  int cursorColumn = 0;
  int cursorStart = 6;
  int cursorEnd = 7;
  int border = 0;

  explicit VideoBiosState(int startMode = kColourMode) { setMode(startMode); }

  // A mode set shows page 0, homes the cursor and gives it the mode's
  // default shape.
  void setMode(int newMode) {
    mode = newMode;
    page = 0;
    cursorRow = 0;
    cursorColumn = 0;
    cursorStart = newMode == kMonoMode ? 11 : 6;
    cursorEnd = newMode == kMonoMode ? 12 : 7;
  }

  // The card shows no cursor for a start line with bit 5 set (32 is the
  // usual "hidden"), nor for a place off the page.
  bool cursorShown() const {
    return !(cursorStart & 0x20) && cursorRow >= 0 && cursorRow < kVideoRows && cursorColumn >= 0 &&
           cursorColumn < kVideoCols;
  }
};

}  // namespace qmx::pc
