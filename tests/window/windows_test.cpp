/*
 * Checks the window layer through its public calls and through the state it shares with them: the
 * `windows` slots, the `windowStack` order, the screen image and the headless display. Most tests
 * open windows that repaint themselves with one letter, so a wrong owner or a missed repaint shows
 * up as the wrong character. Results are compared as rectangles, stack entries, single cells or
 * golden pictures. Window 0 is the background, which is why an otherwise empty stack has a count
 * of 1.
 */
#include "fixture.h"

namespace qmx::test {
namespace {

// Fills what it is asked to repaint with a letter of its own: 'a' for
// window 1, 'b' for window 2, ...
int letterRepaint(int window, const RECT* rect) {
  Wfill(window, rect, 'a' + window - 1, 7);
  return 0;
}

class WindowsTest : public WindowTest {
 protected:
  // The frame is set before the window is placed. Later windows go on top, so the first one opened
  // stands at `windowStack[1]` and the next at `windowStack[2]`.
  int open(RECT rect, int style, const char* title = nullptr, int attr = 7) {
    int window = Wnew(letterRepaint);
    Wframe(window, style, attr, title);
    Wplace(window, &rect);
    return window;
  }
  static RECT rectOf(int window) {
    RECT r;
    Wrect(window, &r, 1);
    return r;
  }
  static void expectRect(int window, RECT expected) {
    RECT r = rectOf(window);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.bottom, expected.bottom);
    EXPECT_EQ(r.right, expected.right);
  }
};

TEST_F(WindowsTest, InitShowsABlankBackground) {
  EXPECT_EQ(stackCount, 1);
  EXPECT_EQ(windowStack[0], 0);
  EXPECT_EQ(maxRow, 24);
  EXPECT_EQ(maxCol, 79);
  EXPECT_EQ(windowScreen[24], -1);
  EXPECT_EQ(imageText(24, 0, 80), std::string(80, ' '));
  EXPECT_EQ(imageAttr(12, 40), 7);
  EXPECT_EQ(changedFirst, 0);
  // The whole screen is marked as changed: 25 rows of 80 cells, numbered 0 to 1999.
  EXPECT_EQ(changedLast, 1999);
}

TEST_F(WindowsTest, FramesAndTitles) {
  int map = open({1, 1, 5, 20}, 3, " Star Map ", 9);
  // The title has 18 characters, but columns 25 to 35 leave only 9 between the corners.
  open({1, 25, 4, 35}, 2, " A title too long ");
  open({7, 1, 9, 10}, 4, "", 0x70);
  open({7, 15, 8, 20}, 0, "ignored");
  // A window may be given its own title again.
  Wframe(map, 3, 9, windows[map]->title);
  expectGolden(shownBlock(0, 10, 40), "frames");
  EXPECT_EQ(machine->attrAt(1, 1), 9);
  // Inside the frame the attribute is the 7 of `letterRepaint`, not the frame's 9.
  EXPECT_EQ(machine->attrAt(2, 2), 7);
  EXPECT_EQ(machine->attrAt(7, 5), 0x70);  // blank frame: spaces in the frame attribute
}

TEST_F(WindowsTest, Style1IsDoubleOnlyOnTop) {
  int lower = open({2, 2, 7, 20}, 1);
  int upper = open({4, 10, 9, 30}, 1);
  expectGolden(shownBlock(1, 10, 32), "style1_two");
  Wclose(upper);
  expectGolden(shownBlock(1, 10, 32), "style1_closed");
  EXPECT_EQ(stackCount, 2);
  EXPECT_EQ(windows[upper], nullptr);
  EXPECT_EQ(windowStack[1], lower);
}

TEST_F(WindowsTest, PlaceMovesAWindowWithoutRaisingIt) {
  int lower = open({2, 2, 6, 12}, 2);
  int upper = open({4, 8, 8, 18}, 2);
  // The new place still overlaps `upper`, in rows 4 to 7 and columns 14 to 18, so the stacking
  // order matters to the picture.
  RECT moved = {3, 14, 7, 24};
  Wplace(lower, &moved);
  EXPECT_EQ(windowStack[1], lower);
  EXPECT_EQ(windowStack[2], upper);
  expectGolden(shownBlock(1, 9, 30), "place_moved");
}

TEST_F(WindowsTest, ZoomAndRejectedPlaces) {
  int w = Wnew(letterRepaint);
  // In turn: top or left below -1, top past row 24, left past column 79, bottom above top, right
  // before left.
  const RECT rejected[] = {{-2, 0, 10, 10}, {0, -2, 10, 10}, {25, 0, 30, 10},
                           {0, 80, 5, 90},  {5, 0, 4, 10},   {0, 5, 10, 4}};
  for (const RECT& r : rejected) {
    Wplace(w, &r);
    expectRect(w, {0, 0, 0, 0});
    EXPECT_EQ(stackCount, 1);
  }

  // An edge of -1 is accepted and becomes 0. Ending one short of row 24 and column 79 keeps the
  // window from being zoomed.
  RECT almost = {-1, -1, 23, 78};
  Wplace(w, &almost);
  expectRect(w, {0, 0, 23, 78});
  EXPECT_EQ(windows[w]->zoomed, 0);
  EXPECT_EQ(windows[w]->style, 2);
  EXPECT_EQ(shownRow(0).rfind("┌──", 0), 0u);

  // Clipped to the full screen, the window counts as zoomed and loses its frame, so letters reach
  // the corners.
  RECT beyond = {-1, -1, 25, 80};
  Wplace(w, &beyond);
  expectRect(w, {0, 0, 24, 79});
  EXPECT_EQ(windows[w]->zoomed, 1);
  EXPECT_EQ(windows[w]->style, 0);
  EXPECT_EQ(shown()[0], std::string(80, 'a'));
  EXPECT_EQ(shown()[24], std::string(80, 'a'));
}

TEST_F(WindowsTest, ClosingRepaintsWhatWasCovered) {
  int back = open({0, 0, 9, 39}, 0);
  int front = open({2, 5, 6, 20}, 3, " X ");
  Wclose(front);
  for (int row = 0; row < 10; ++row) EXPECT_EQ(shownRow(row).substr(0, 40), std::string(40, 'a'));
  Wclose(back);
  EXPECT_EQ(shownRow(0), std::string(80, ' '));
  Wclose(0);
  Wclose(-1);
  Wclose(back);  // a free slot
  EXPECT_EQ(stackCount, 1);
  EXPECT_NE(windows[0], nullptr);
}

TEST_F(WindowsTest, WindowLimitsAreFatal) {
  // These windows are never placed, so the numbers run out while the stack holds only the
  // background. The placed windows below end in a different message.
  for (int i = 1; i <= 24; ++i) EXPECT_EQ(Wnew(nullptr), i);
  EXPECT_THROW(Wnew(nullptr), pc::ProgramExit);
  EXPECT_EQ(machine->stderrText(), "ERROR: Wnew - invalid numwinds\n");

  start({});
  for (int i = 1; i <= 24; ++i) open(makeRect(i, i, i + 2, i + 10), 2);
  EXPECT_THROW(Wnew(nullptr), pc::ProgramExit);
  EXPECT_EQ(machine->stderrText(), "ERROR: too many windows\n");
}

TEST_F(WindowsTest, EndBlanksTheImageButNotTheDisplay) {
  open({2, 2, 5, 10}, 3);
  // Brings the letters to the display first, so that the 'a' checked after `Wend` can be there.
  Wrefresh();
  Wend();
  EXPECT_EQ(ownerMap, nullptr);
  EXPECT_EQ(imageText(3, 3, 3), "   ");
  EXPECT_EQ(machine->charAt(3, 3), 'a');
  int row = 0, column = 0, startLine = 0, endLine = 0;
  pc::biosGetCursor(&row, &column, &startLine, &endLine);
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(startLine, 6);
  EXPECT_EQ(endLine, 7);
  EXPECT_EQ(machine->border(), 0);
}

}  // namespace
}  // namespace qmx::test
