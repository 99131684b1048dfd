// The picture on the page's canvas: the rasteriser's 720 x 400 image, sent
// to the page only where it differs from what the page shows, as it is (to
// a hidden canvas the tests read) and scaled to the screen's own pixels
// (to the canvas the player sees). The pictures of the blink's phases are
// kept until the page changes, and a change of phase alone compares only
// the cells it can change (the blinking ones and the cursor's), so that a
// blinking cursor costs one cell, not the picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/display/raster.h"
#include "pc/web/scaler.h"

namespace qmx::pc {

class PagePainter {
 public:
  // Shows this picture of the machine at this blink phase. `generation`
  // counts the changes to the page and the cursor.
  void show(const Screenshot& shot, BlinkPhase phase, uint64_t generation);
  // The screen's size in its own pixels: what is shown is drawn again at it.
  void resize(int width, int height);

 private:
  // Takes the pixels of (x, y, w, h) from `picture` into what is shown,
  // widening the rectangle to send around those that differ.
  void take(const Picture& picture, int x, int y, int w, int h);
  // Scales the rectangle of what is shown onto the screen.
  void showOnScreen(ScreenScaler::Rect changed);

  std::array<Picture, 4> phases_;  // by phase, for the generation shown
  std::vector<uint8_t> shown_;     // RGBA, what the page shows
  ScreenScaler screen_;
  bool drawn_ = false;
  uint64_t generation_ = 0;
  BlinkPhase phase_;
  int left_ = 0, top_ = 0, right_ = -1, bottom_ = -1;  // the rectangle to send
};

}  // namespace qmx::pc
