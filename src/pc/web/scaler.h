// The picture on the page's screen: the rasteriser's 720 x 400 picture
// scaled to as many pixels as the page's canvas takes on the display, so
// that the browser shows the canvas as it is (a browser redraws the whole
// of a scaled canvas for its least change, which a blinking cursor would
// pay several times a second). Each pixel of the screen is the average of
// the picture's pixels it covers, by their area: the picture enlarged by
// whole pixels and scaled smoothly down, neither blurred nor uneven; at
// twice the size a pixel of the picture is a block of four. A change of the
// picture scales again only the screen's pixels it reaches. Pure, so that
// it is tested without a browser.
#pragma once

#include <cstdint>
#include <vector>

namespace qmx::pc {

class ScreenScaler {
 public:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
  };

  // The screen's size in its own pixels (at least 1 x 1).
  void resize(int width, int height);
  // Scales the rectangle `changed` of the picture (RGBA, kPictureWidth x
  // kPictureHeight) onto the screen; answers the screen's rectangle redrawn.
  Rect scale(const uint8_t* picture, Rect changed);

  // The screen: RGBA, width() pixels a row.
  const uint8_t* pixels() const { return screen_.data(); }
  int width() const { return static_cast<int>(columns_.first.size()); }
  int height() const { return static_cast<int>(rows_.first.size()); }

 private:
  // The picture's pixels each screen pixel of one axis covers, with their
  // share of it in 1/kWhole.
  struct Axis {
    std::vector<int> first;   // the first picture pixel a screen pixel covers
    std::vector<int> offset;  // where its shares start in `shares`, one more at the end
    std::vector<uint32_t> share;

    void build(int picturePixels, int screenPixels);
    // The screen pixels [begin, end) that cover some of the picture's pixels [from, to).
    void reaching(int from, int to, int* begin, int* end) const;
  };

  Axis columns_;
  Axis rows_;
  std::vector<uint8_t> screen_;
};

}  // namespace qmx::pc
