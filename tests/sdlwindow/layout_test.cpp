#include "pc/window/layout.h"

#include <gtest/gtest.h>

namespace qmx::pc {
namespace {

TEST(WindowLayout, ThePictureFitsWholeAndCentred) {
  const struct {
    const char* what;
    Size output;
    bool square;
    Rect shown;
  } cases[] = {
      {"the natural size", {720, 540}, false, {0, 0, 720, 540}},
      {"twice", {1440, 1080}, false, {0, 0, 1440, 1080}},
      {"a wide screen: bars left and right", {1920, 1080}, false, {240, 0, 1440, 1080}},
      {"a tall window: bars above and below", {800, 1000}, false, {0, 200, 800, 600}},
      {"odd sizes stay centred", {1001, 601}, false, {100, 0, 801, 601}},
      {"square pixels", {720, 400}, true, {0, 0, 720, 400}},
      {"square pixels on a wide screen", {1920, 1080}, true, {0, 7, 1920, 1066}},
      {"a window smaller than the picture", {360, 270}, false, {0, 0, 360, 270}},
      {"a sliver", {2000, 3}, false, {998, 0, 4, 3}},
  };
  for (const auto& c : cases) {
    Rect got = fitPicture(c.output, c.square);
    EXPECT_EQ(got.x, c.shown.x) << c.what;
    EXPECT_EQ(got.y, c.shown.y) << c.what;
    EXPECT_EQ(got.width, c.shown.width) << c.what;
    EXPECT_EQ(got.height, c.shown.height) << c.what;
    // Whole: inside the output, and no wider or taller than it.
    EXPECT_GE(got.x, 0) << c.what;
    EXPECT_GE(got.y, 0) << c.what;
    EXPECT_LE(got.x + got.width, c.output.width) << c.what;
    EXPECT_LE(got.y + got.height, c.output.height) << c.what;
  }
}

TEST(WindowLayout, NoOutputShowsNothing) {
  Rect none = fitPicture({0, 0}, false);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}

TEST(WindowLayout, PrescaleReachesTheShownSizeInWholePixels) {
  const struct {
    Size shown;
    int maxTexture;
    Size prescale;
  } cases[] = {
      {{720, 540}, 16384, {1, 2}},    // 400 lines to 540: doubled, then shrunk a little
      {{720, 400}, 16384, {1, 1}},    // square pixels at the natural size: nothing to do
      {{1440, 1080}, 16384, {2, 3}},  //
      {{1441, 1080}, 16384, {3, 3}},  // one pixel more than twice: three times, then shrunk
      {{360, 270}, 16384, {1, 1}},    // smaller than the picture: only shrunk
      {{5760, 4320}, 4096, {5, 10}},  // the largest texture the renderer takes
  };
  for (const auto& c : cases) {
    Size got = prescaleFor(c.shown, c.maxTexture);
    EXPECT_EQ(got.width, c.prescale.width) << c.shown.width << "x" << c.shown.height;
    EXPECT_EQ(got.height, c.prescale.height) << c.shown.width << "x" << c.shown.height;
  }
}

TEST(WindowLayout, TheWindowOpensAtAWholeMultipleThatFitsTheScreen) {
  const struct {
    int asked;
    bool squarePixels;
    Size usable;
    int scale;
  } cases[] = {
      {1, false, {1920, 1050}, 1}, {2, false, {1920, 1200}, 2},  // --scale 2 where 1440 x 1080 fits with a title bar
      {2, false, {1920, 1080}, 1},  // ... and where it would hide the title bar off the screen
      {2, false, {1280, 1024}, 1},  // ... or not fit at all
      {3, true, {3840, 2100}, 3},  {8, false, {3840, 2100}, 3},  // the largest that fits, below the one asked for
      {3, true, {0, 0}, 3},                                      // the screen's size unknown: as asked
      {0, false, {1920, 1080}, 1},  // the default: the largest that fits; 1080 lines leave no room for a title
      {0, false, {2560, 1400}, 2},  // twice on a larger screen
      {0, false, {3840, 2100}, 3},  // three times on a 4K screen
      {0, true, {1920, 1050}, 2},  {0, false, {640, 480}, 1},  // at least once
      {0, false, {0, 0}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(windowScale(c.asked, c.squarePixels, c.usable), c.scale)
        << "--scale " << c.asked << (c.squarePixels ? " --no-aspect" : "") << " on " << c.usable.width << "x"
        << c.usable.height;
  }
}

}  // namespace
}  // namespace qmx::pc
