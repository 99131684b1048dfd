// Where the 720 x 400 picture goes in the window, and how big the window
// opens. Pure, so that every window size is tested without a display.
//
// A CRT showed the 400 lines of text mode over the same height as 540
// square pixels would take (4:3), so by default the picture is shown 720 x
// 540 wide and high, or any size of that shape; with square pixels it keeps
// 720 x 400's shape. The picture is first enlarged by whole numbers of
// pixels with no smoothing (kept sharp, each source pixel the same size),
// to at least the size it is shown at, then smoothly scaled down to that
// size: neither blurred nor uneven.
#pragma once

namespace qmx::pc {

struct Size {
  int width;
  int height;
};

struct Rect {
  int x;
  int y;
  int width;
  int height;
};

// The picture's shape at its natural size: 720 x 540, or 720 x 400 with
// square pixels.
Size pictureShape(bool squarePixels);

// The largest rectangle of the picture's shape that fits in an output of
// this many pixels, centred; the rest of the output is border.
Rect fitPicture(Size output, bool squarePixels);

// How many times the picture is enlarged in each direction before the
// smooth scaling to shown; no more than the largest texture allows.
Size prescaleFor(Size shown, int maxTexture);

// The window's first scale, the whole multiple of the picture's natural
// size it opens at: the largest that fits the screen's usable area with
// room for the window's frame and title, up to `asked` (--scale N; 0 for no
// limit). At least 1; `asked` itself when the screen's size is unknown.
int windowScale(int asked, bool squarePixels, Size usable);

}  // namespace qmx::pc
