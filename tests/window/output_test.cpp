/*
 * Draws through the window calls and checks which cells and which cursor really change when
 * windows lie on top of one another. Window coordinates count from the interior, while imageText
 * and imageAttr read the screen image by screen row and column. The window opened last is on top,
 * and several calls treat it differently from the rest even where nothing overlaps.
 */
#include "fixture.h"

namespace qmx::test {
namespace {

// Paints nothing, so the text the tests find inside a window comes from their own calls.
int noRepaint(int, const RECT*) { return 0; }

class OutputTest : public WindowTest {
 protected:
  // The rectangle includes the frame: with style 2 the interior starts one cell further in on each
  // side, with style 0 it is the whole rectangle.
  int open(RECT rect, int style) {
    int window = Wnew(noRepaint);
    Wframe(window, style, 7, nullptr);
    Wplace(window, &rect);
    return window;
  }
  static void cursorShape(int* startLine, int* endLine) { pc::biosGetCursor(nullptr, nullptr, startLine, endLine); }
};

TEST_F(OutputTest, FillOfFullRectFillsExactlyTheInterior) {
  int w = open({2, 2, 5, 8}, 2);
  Wfill(w, &fullRect, '#', 0x1E);
  expectGolden(shownBlock(1, 6, 10), "fill_interior");
  EXPECT_EQ(machine->attrAt(3, 3), 0x1E);
  // The frame's corner keeps the attribute given to Wframe; the filled interior is rows 3 to 4,
  // columns 3 to 7.
  EXPECT_EQ(machine->attrAt(2, 2), 7);
}

TEST_F(OutputTest, CoveredWindowWritesOnlyItsVisibleCells) {
  int lower = open({0, 0, 3, 29}, 0);
  open({1, 10, 2, 14}, 0);
  Wputs(lower, 1, 5, 20, "ABCDEFGHIJKLMNOPQRST", 0x1F);
  // Under the upper window (blank) the text is skipped, not shifted.
  EXPECT_EQ(imageText(1, 5, 20), "ABCDE     KLMNOPQRST");
  // Column 15 is the first one right of the upper window, which covers columns 10 to 14, so it
  // holds the K.
  EXPECT_EQ(imageAttr(1, 15), 0x1F);
  const CELL cells[4] = {{'w', 7}, {'x', 7}, {'y', 7}, {'z', 7}};
  // The cells go to columns 8 to 11, and the last two fall under the upper window.
  Wputcells(lower, 2, 8, cells, 4);
  EXPECT_EQ(imageText(2, 8, 4), "wx  ");
  Wfill(lower, &fullRect, '.', 7);
  EXPECT_EQ(imageText(2, 8, 9), "..     ..");
}

TEST_F(OutputTest, FillWithNulWritesOnlyIntoTheTopWindow) {
  int lower = open({0, 0, 3, 29}, 0);
  Wfill(lower, &fullRect, 'x', 7);
  int upper = open({5, 0, 6, 9}, 0);
  Wfill(upper, &fullRect, 'y', 7);
  // The lower window is fully visible here, as the two do not overlap, but it is not on top and so
  // keeps its x's.
  Wfill(lower, &fullRect, 0, 7);
  Wfill(upper, &fullRect, 0, 7);
  EXPECT_EQ(imageText(0, 0, 3), "xxx");
  EXPECT_EQ(imageText(5, 0, 3), std::string(3, '\0'));
}

TEST_F(OutputTest, ScrollMovesOnlyTheTopWindow) {
  int w = open({0, 0, 9, 9}, 0);
  for (int row = 0; row < 10; ++row) Wputs(w, row, 0, 10, std::string(10, static_cast<char>('0' + row)).c_str(), 7);
  EXPECT_EQ(Wscroll(w, &fullRect, 0, 3), 1);
  for (int row = 0; row < 7; ++row) EXPECT_EQ(imageText(row, 0, 10), std::string(10, static_cast<char>('3' + row)));
  EXPECT_EQ(imageText(9, 0, 10), std::string(10, '9'));  // left for the caller

  // This window does not touch the other, yet being on top is enough to make Wscroll refuse the
  // other one with 0.
  int cover = open({20, 0, 21, 5}, 0);
  // Opening the window has changed the image, so the range is emptied first to show that the
  // scrolls add nothing.
  Wresetchanged();
  EXPECT_EQ(Wscroll(w, &fullRect, 1, 1), 0);
  EXPECT_EQ(changedFlag, 0);
  EXPECT_EQ(Wscroll(cover, &fullRect, 0, 5), 1);  // everything would leave
  EXPECT_EQ(changedFlag, 0);
}

TEST_F(OutputTest, GotoAndCursor) {
  int lower = open({2, 2, 6, 12}, 2);
  Wgoto(lower, 1, 2);
  int row = 0, column = 0;
  pc::biosGetCursor(&row, &column, nullptr, nullptr);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 5);
  // The position is refused as a whole, so row 1 and column 2 stay as they were.
  Wgoto(lower, 3, 0);  // rows of the interior: 0..2
  EXPECT_EQ(windows[lower]->curRow, 1);
  EXPECT_EQ(windows[lower]->curCol, 2);

  Wcursor(lower, 1);
  int startLine = 0, endLine = 0;
  cursorShape(&startLine, &endLine);
  EXPECT_EQ(startLine, 6);
  EXPECT_EQ(endLine, 7);

  int upper = open({10, 10, 12, 12}, 2);  // placing hides the cursor of the new top
  Wcursor(upper, 1);
  Wcursor(lower, 1);  // covered: hides the hardware cursor
  cursorShape(&startLine, &endLine);
  EXPECT_EQ(startLine, 32);
  EXPECT_EQ(endLine, 0);
  // The wish for a cursor is kept in the window although the hardware cursor is hidden, which is
  // what lets Wclose bring it back below.
  EXPECT_EQ(windows[lower]->cursorOn, 1);

  Wgoto(lower, 0, 0);  // not on top: the hardware cursor stays
  pc::biosGetCursor(&row, &column, nullptr, nullptr);
  EXPECT_EQ(row, 4);
  EXPECT_EQ(column, 5);
  Wclose(upper);  // the lower window's cursor comes back
  pc::biosGetCursor(&row, &column, &startLine, &endLine);
  // Closing applies the position stored while the window was not on top: 0, 0 of an interior that
  // starts at screen row 3, column 3.
  EXPECT_EQ(row, 3);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(startLine, 6);
}

}  // namespace
}  // namespace qmx::test
