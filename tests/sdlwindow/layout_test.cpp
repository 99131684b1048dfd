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

TEST(WindowLayout, TheWindowOpensAtAWholeMultiple) {
  EXPECT_EQ(windowSizeFor(1, false, {1920, 1050}).height, 540);
  EXPECT_EQ(windowSizeFor(2, false, {1920, 1050}).width, 1440);  // --scale is obeyed even if too big
  EXPECT_EQ(windowSizeFor(3, true, {0, 0}).height, 1200);
  EXPECT_EQ(windowSizeFor(0, false, {1920, 1080}).width, 720);   // 1080 lines leave no room for a title
  EXPECT_EQ(windowSizeFor(0, false, {2560, 1400}).width, 1440);  // twice on a larger screen
  EXPECT_EQ(windowSizeFor(0, false, {3840, 2100}).width, 2160);  // three times on a 4K screen
  EXPECT_EQ(windowSizeFor(0, true, {1920, 1050}).height, 800);
  EXPECT_EQ(windowSizeFor(0, false, {640, 480}).width, 720);     // at least once
  EXPECT_EQ(windowSizeFor(0, false, {0, 0}).width, 720);         // the screen's size unknown
}

}  // namespace
}  // namespace qmx::pc
