#include <gtest/gtest.h>

#include <cmath>

#include "pc/display/raster.h"

namespace qmx::pc {
namespace {

// One frame of the 70 Hz display, in milliseconds.
constexpr double kFrame = 1000.0 / 70;

TEST(Blink, PhasesFollowTheFrameCounter) {
  struct Case {
    int frame;
    bool textShown;
    bool cursorShown;
  } cases[] = {
      {0, true, true},   {7, true, true},         {8, true, false},   {15, true, false},
      {16, false, true}, {23, false, true},       {24, false, false}, {31, false, false},
      {32, true, true},  {70 * 3600, true, true},  // an hour in: 252000 frames, a multiple of 32
  };
  for (const Case& c : cases) {
    // Half a frame in, away from the edges of the frame.
    const BlinkPhase phase = blinkPhaseAt((c.frame + 0.5) * kFrame);
    EXPECT_EQ(phase.textShown, c.textShown) << c.frame;
    EXPECT_EQ(phase.cursorShown, c.cursorShown) << c.frame;
  }
}

TEST(Blink, TheTextBlinksEvery16FramesAndTheCursorEvery8) {
  // About 229 ms for the text, 114 ms for the cursor.
  EXPECT_EQ(blinkPhaseAt(228.0).textShown, true);
  EXPECT_EQ(blinkPhaseAt(229.0).textShown, false);
  EXPECT_EQ(blinkPhaseAt(114.0).cursorShown, true);
  EXPECT_EQ(blinkPhaseAt(115.0).cursorShown, false);
}

// The change time is where the phase really changes, to the last bit of the
// double: a window that waits until then and draws sees the new phase, and
// asking again gives a later time, never the same one.
TEST(Blink, NextChangeIsExactlyWhereThePhaseChanges) {
  const double starts[] = {0, 1, 114.28, 114.2857142857143, 200, 228.5714285714286, 1e6, 86400e3 * 7, 3e9};
  for (double start : starts) {
    const double next = nextBlinkChangeAt(start);
    ASSERT_GT(next, start) << start;
    EXPECT_LE(next - start, 8 * kFrame + 1e-6) << start;
    const BlinkPhase before = blinkPhaseAt(std::nextafter(next, 0.0));
    const BlinkPhase after = blinkPhaseAt(next);
    EXPECT_TRUE(before.textShown != after.textShown || before.cursorShown != after.cursorShown) << start;
    EXPECT_EQ(before.textShown, blinkPhaseAt(start).textShown) << start;
    EXPECT_EQ(before.cursorShown, blinkPhaseAt(start).cursorShown) << start;
    // The text's next change alone: the text's phase changes there, and not before.
    const double text = nextTextBlinkChangeAt(start);
    ASSERT_GT(text, start) << start;
    EXPECT_LE(text - start, 16 * kFrame + 1e-6) << start;
    EXPECT_EQ(blinkPhaseAt(std::nextafter(text, 0.0)).textShown, blinkPhaseAt(start).textShown) << start;
    EXPECT_NE(blinkPhaseAt(text).textShown, blinkPhaseAt(start).textShown) << start;
  }
}

TEST(Blink, WalkingFromChangeToChangeCountsFrames) {
  double at = 0;
  for (int change = 1; change <= 1000; ++change) {
    at = nextBlinkChangeAt(at);
    const BlinkPhase phase = blinkPhaseAt(at);
    EXPECT_EQ(phase.cursorShown, change % 2 == 0) << change;
    EXPECT_EQ(phase.textShown, change % 4 < 2) << change;
  }
  EXPECT_NEAR(at, 8000 * kFrame, 1e-6);
}

}  // namespace
}  // namespace qmx::pc
