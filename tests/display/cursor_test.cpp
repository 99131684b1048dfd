#include "pc/display/cursor.h"

#include <gtest/gtest.h>

namespace qmx::pc {
namespace {

// The shapes a program sets, as a VGA shows them in its 16-line cells.
TEST(CursorLines, ShapesOfTheSmallerCellsMapToTheVgaCell) {
  struct Case {
    int start, end;
    int first, last;
  } cases[] = {
      {6, 7, 13, 14},                   // the colour adapter's underline: the VGA's own default
      {11, 12, 13, 14},                 // the monochrome adapter's underline
      {13, 14, 13, 14},                 // a program that knows the VGA gets what it asked for
      {0, 7, 0, 15},                    // a block
      {0, 13, 0, 15},   {4, 7, 8, 15},  // a tall cursor that starts low: the lower half
      {5, 7, 12, 14},                   // three lines or fewer keep their height
      {7, 7, 14, 14},   {0, 3, 0, 3},   // in the top four lines: as set
      {2, 2, 2, 2},     {7, 3, 3, 15},  // wrapping round the cell: from the end line down
  };
  for (const Case& c : cases) {
    const CursorLines lines = cursorLines(c.start, c.end);
    EXPECT_EQ(lines.first, c.first) << c.start << "," << c.end;
    EXPECT_EQ(lines.last, c.last) << c.start << "," << c.end;
  }
}

TEST(CursorLines, HiddenShapes) {
  const int shapes[][2] = {{32, 0}, {0x20, 7}, {0x40, 7}, {0x26, 7}, {7, 0}};
  for (const auto& shape : shapes) {
    const CursorLines lines = cursorLines(shape[0], shape[1]);
    EXPECT_GT(lines.first, lines.last) << shape[0] << "," << shape[1];
  }
}

}  // namespace
}  // namespace qmx::pc
