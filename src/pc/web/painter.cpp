#include "pc/web/painter.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstring>

#include "pc/pc.h"

namespace qmx::pc {

namespace {

constexpr int kRowBytes = kPictureWidth * 4;

// The JavaScript in these macros keeps its own layout.
// clang-format off
// Copies the rectangle (x, y, w, h) of the RGBA picture at `rgba` onto the
// page's hidden canvas of the picture as it is.
EM_JS(void, putPicture, (const uint8_t* rgba, int x, int y, int w, int h),
      { Module.qmxPutPicture(rgba, x, y, w, h); });
// Copies the rectangle (x, y, w, h) of the RGBA screen at `rgba`, `width`
// pixels a row, onto the canvas the player sees.
EM_JS(void, putScreen, (const uint8_t* rgba, int width, int x, int y, int w, int h),
      { Module.qmxPutScreen(rgba, width, x, y, w, h); });
// clang-format on

}  // namespace

void PagePainter::take(const Picture& picture, int x, int y, int w, int h) {
  for (int row = y; row < y + h; ++row) {
    const uint8_t* from = picture.data() + (static_cast<size_t>(row) * kPictureWidth + x) * 3;
    uint8_t* to = shown_.data() + static_cast<size_t>(row) * kRowBytes + x * 4;
    for (int column = x; column < x + w; ++column, from += 3, to += 4) {
      if (to[3] && to[0] == from[0] && to[1] == from[1] && to[2] == from[2]) continue;
      std::memcpy(to, from, 3);
      to[3] = 0xFF;
      left_ = std::min(left_, column);
      right_ = std::max(right_, column);
      top_ = std::min(top_, row);
      bottom_ = std::max(bottom_, row);
    }
  }
}

void PagePainter::show(const Screenshot& shot, BlinkPhase phase, uint64_t generation) {
  const bool textChanged = phase.textShown != phase_.textShown;
  const bool cursorChanged = phase.cursorShown != phase_.cursorShown;
  const bool pageChanged = !drawn_ || generation != generation_;
  if (!pageChanged && !textChanged && !cursorChanged) return;
  if (pageChanged) {
    for (Picture& picture : phases_) picture.clear();
  }
  Picture& picture = phases_[(phase.textShown ? 2 : 0) + (phase.cursorShown ? 1 : 0)];
  if (picture.empty()) rasterise(shot, phase, &picture);
  if (shown_.empty()) shown_.assign(static_cast<size_t>(kRowBytes) * kPictureHeight, 0);

  left_ = kPictureWidth;
  top_ = kPictureHeight;
  right_ = bottom_ = -1;
  if (pageChanged) {
    take(picture, 0, 0, kPictureWidth, kPictureHeight);
  } else {
    // The phase alone changed: only blinking cells and the cursor's can differ.
    for (int cell = 0; cell < kVideoCells; ++cell) {
      const bool blinks = textChanged && (shot.page[2 * cell + 1] & 0x80);
      const bool cursor = cursorChanged && cell == shot.cursorRow * kVideoCols + shot.cursorColumn;
      if (blinks || cursor) {
        take(picture, (cell % kVideoCols) * kCellWidth, (cell / kVideoCols) * kCellHeight, kCellWidth, kCellHeight);
      }
    }
  }
  drawn_ = true;
  generation_ = generation;
  phase_ = phase;
  if (right_ < 0) return;
  const ScreenScaler::Rect changed{left_, top_, right_ - left_ + 1, bottom_ - top_ + 1};
  putPicture(shown_.data(), changed.x, changed.y, changed.w, changed.h);
  showOnScreen(changed);
}

void PagePainter::resize(int width, int height) {
  screen_.resize(width, height);
  if (drawn_) showOnScreen({0, 0, kPictureWidth, kPictureHeight});
}

void PagePainter::showOnScreen(ScreenScaler::Rect changed) {
  if (screen_.width() == 0) return;  // the page has not told the screen's size yet
  const ScreenScaler::Rect redrawn = screen_.scale(shown_.data(), changed);
  if (redrawn.w > 0 && redrawn.h > 0) {
    putScreen(screen_.pixels(), screen_.width(), redrawn.x, redrawn.y, redrawn.w, redrawn.h);
  }
}

}  // namespace qmx::pc
