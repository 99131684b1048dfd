// A whole screen built by the window library alone: overlapping framed
// virtual screens, titled and untitled, one taller than its window, written,
// filled, scrolled and closed, read back cell for cell against a golden
// screen (text and attributes).
#include <cstdio>

#include "fixture.h"
#include "screens/golden.h"

namespace qmx::test {
namespace {

TEST_F(WindowTest, OverlappingVirtualScreensReadBackCellForCell) {
  titledFrameStyle = 2;

  // A tall log of 40 rows shown 8 at a time, with a double-line title.
  const RECT logRect = {2, 3, 9, 30};
  const int log = VSnew(40, 28, &logRect, " Log ", 0x1E);
  for (int row = 0; row < 40; ++row) {
    char line[32];
    std::snprintf(line, sizeof line, "entry %02d", row);
    VSputs(log, row, 1, 20, line, 0x1F);
  }
  // Down to the end, then back up three rows: the view shows entries 29-36.
  VSscroll(VSwindow(log), 1, 9999);
  VSscroll(VSwindow(log), 0, 3);

  // An untitled box over the log's right edge, filled with a pattern.
  const RECT boxRect = {6, 25, 12, 44};
  const int box = VSnew(7, 20, &boxRect, nullptr, 0x2F);
  const RECT inner = {1, 2, 5, 17};
  VSfill(box, &inner, 0xB1, 0x2A);
  VSputs(box, 3, 5, 10, "untitled", 0x2F);

  // A titled box on top of both, then a fourth one that is closed again:
  // what it covered must come back.
  const RECT topRect = {10, 20, 14, 60};
  const int top = VSnew(5, 41, &topRect, " On Top ", 0x4F);
  VSputs(top, 2, 3, kVSAll, "written while on top", 0x4E);
  const RECT gone = {3, 10, 20, 70};
  const int passing = VSnew(18, 61, &gone, " Passing ", 0x70);
  VSputs(passing, 0, 0, kVSAll, "this box is closed again", 0x70);
  VSclose(passing);

  // A change to the covered log shows only where it is not covered.
  VSputs(log, 33, 1, 26, "changed while covered......", 0x1C);

  Wrefresh();
  EXPECT_TRUE(matchesGolden(*machine, "overlapping_screens"));
}

}  // namespace
}  // namespace qmx::test
