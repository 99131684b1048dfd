#include <cstdio>

#include "fixture.h"

namespace qmx::test {
namespace {

class VScreenTest : public WindowTest {
 protected:
  // A virtual screen whose row r reads "r<r>" followed by letters from 'a'
  // on, e.g. "r3abcdef...", in attribute 7.
  int lettered(int rows, int columns, RECT rect, const char* title = nullptr) {
    int vs = VSnew(rows, columns, &rect, title, 7);
    for (int row = 0; row < rows; ++row) {
      char text[200];
      int n = std::snprintf(text, sizeof text, "r%d", row);
      for (int c = n; c < columns && c < 199; ++c) text[c] = static_cast<char>('a' + (c - n) % 26);
      text[std::min(columns, 199)] = '\0';
      VSputs(vs, row, 0, kVSAll, text, 7);
    }
    return vs;
  }
  static std::string cellsText(int vs, int row, int column, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(vscreens[vs]->rows[row][column + i].ch);
    return out;
  }
  static void expectHardwareCursor(int row, int column) {
    int r = 0, c = 0;
    pc::biosGetCursor(&r, &c, nullptr, nullptr);
    EXPECT_EQ(r, row);
    EXPECT_EQ(c, column);
  }
};

TEST_F(VScreenTest, NewTitledAndUntitled) {
  EXPECT_EQ(VSnew(0, 10, &fullRect, nullptr, 7), -1);
  EXPECT_EQ(VSnew(10, 0, &fullRect, nullptr, 7), -1);
  const RECT interior = {2, 2, 3, 11};
  int titled = VSnew(2, 10, &interior, " Box ", 0x1F);
  const RECT whole = {6, 2, 7, 11};
  int plain = VSnew(2, 10, &whole, nullptr, 0x2F);
  EXPECT_EQ(titled, 0);
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(windowScreen[VSwindow(plain)], plain);
  VSputs(titled, 0, 0, kVSAll, "hello", 0x1F);
  expectGolden(shownBlock(0, 8, 14), "vs_new");
  EXPECT_EQ(machine->attrAt(1, 1), 0x1F);
  EXPECT_EQ(machine->attrAt(7, 11), 0x2F);

  const RECT screen = {0, 0, 24, 79};
  int zoomed = VSnew(25, 80, &screen, "", 7);
  int window = VSwindow(zoomed);
  EXPECT_EQ(windows[window]->zoomed, 1);
  RECT r;
  Wrect(window, &r, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 79);
}

TEST_F(VScreenTest, PutsStoresCutsAndFills) {
  const RECT rect = {1, 1, 3, 20};
  int vs = VSnew(3, 20, &rect, nullptr, 7);
  VSputs(vs, 0, 5, 10, "abc", 0x1E);
  EXPECT_EQ(cellsText(vs, 0, 4, 12), " abc        ");
  EXPECT_EQ(vscreens[vs]->rows[0][14].attr, 0x1E);
  EXPECT_EQ(vscreens[vs]->rows[0][15].attr, 7);
  VSputs(vs, 1, 15, kVSAll, "ABCDEFGH", 7);
  EXPECT_EQ(cellsText(vs, 1, 15, 5), "ABCDE");
  VSputs(vs, 2, 0, 5, "0123456789", 7);
  EXPECT_EQ(cellsText(vs, 2, 0, 6), "01234 ");
  // Ignored: rows and columns outside, no screen at all.
  VSputs(vs, 3, 0, kVSAll, "x", 7);
  VSputs(vs, 0, 20, kVSAll, "x", 7);
  VSputs(vs, -1, 0, kVSAll, "x", 7);
  VSputs(-1, 0, 0, kVSAll, "x", 7);
  EXPECT_EQ(shownBlock(1, 3, 21),
            "      abc            \n"
            "                ABCDE\n"
            " 01234               \n");
  EXPECT_EQ(vscreens[vs]->curRow, 0);  // VSputs leaves the cursor
}

TEST_F(VScreenTest, ViewFollowsTheCursor) {
  const RECT rect = {0, 0, 2, 9};  // 3 rows of 10
  int vs = lettered(10, 30, rect);
  EXPECT_EQ(shownBlock(0, 2, 10), "r0abcdefgh\nr1abcdefgh\nr2abcdefgh\n");

  VSgoto(vs, 3, 4);  // the row just below the view
  EXPECT_EQ(vscreens[vs]->viewRow, 1);
  EXPECT_EQ(shownBlock(0, 2, 10), "r1abcdefgh\nr2abcdefgh\nr3abcdefgh\n");
  expectHardwareCursor(2, 4);

  VSgoto(vs, 8, 25);  // neither in view: centred
  EXPECT_EQ(vscreens[vs]->viewRow, 7);
  EXPECT_EQ(vscreens[vs]->viewCol, 20);
  EXPECT_EQ(shownBlock(0, 2, 10), "stuvwxyzab\nstuvwxyzab\nstuvwxyzab\n");
  expectHardwareCursor(1, 5);

  VSgoto(vs, 9999, 29);  // same row, column to the right
  EXPECT_EQ(vscreens[vs]->viewCol, 20);
  VSgoto(vs, 0, 0);  // both out of view again: centring stops at 0
  EXPECT_EQ(vscreens[vs]->viewRow, 0);
  EXPECT_EQ(vscreens[vs]->viewCol, 0);
  VSgoto(vs, 10, 0);  // outside the screen: ignored
  EXPECT_EQ(vscreens[vs]->curRow, 0);
}

TEST_F(VScreenTest, ScrollStopsAtTheEdges) {
  const RECT rect = {0, 0, 2, 9};
  int vs = lettered(10, 30, rect);
  int window = VSwindow(vs);
  VSscroll(window, 1, 9999);
  EXPECT_EQ(vscreens[vs]->viewRow, 7);
  EXPECT_EQ(vscreens[vs]->curRow, 7);
  EXPECT_EQ(shownBlock(0, 2, 4), "r7ab\nr8ab\nr9ab\n");
  VSscroll(window, 3, 9999);
  EXPECT_EQ(vscreens[vs]->viewCol, 20);
  EXPECT_EQ(shownBlock(0, 0, 10), "stuvwxyzab\n");
  VSscroll(window, 2, 1);
  EXPECT_EQ(shownBlock(0, 0, 10), "rstuvwxyza\n");
  VSscroll(window, 0, 9999);
  EXPECT_EQ(vscreens[vs]->viewRow, 0);
  EXPECT_EQ(vscreens[vs]->curRow, 2);  // pulled into the view
  VSscroll(window, 2, 9999);
  EXPECT_EQ(shownBlock(0, 2, 10), "r0abcdefgh\nr1abcdefgh\nr2abcdefgh\n");
}

// A picture stored piece by piece and then shown leaves the screen image and
// the changed range exactly as drawing every piece in turn does, also for a
// scrolled view under a box and for pieces cut at the edges of the screen or
// of the view.
TEST_F(VScreenTest, StoredPiecesShownAtOnceMatchDrawingEachPiece) {
  struct Piece {
    int row, column, width;
    const char* text;
  };
  // The view shows rows 6..8 from column 13 on; the box covers part of row 8.
  const Piece pieces[] = {{0, 0, 2, "ab"},    {6, 1, kVSAll, "left of the view"},
                          {8, 12, 4, "xy"},   {7, 18, kVSAll, "past the edge"},
                          {6, 4, -3, "none"}, {9, 0, 2, "outside"}};
  const RECT whole = makeRect(0, 0, 9999, 9999);
  struct Result {
    std::vector<CELL> image;
    int first, last;
  };
  auto draw = [&](bool stored) {
    start({});
    const RECT rect = {1, 1, 5, 12};
    const int vs = VSnew(9, 20, &rect, "", 7);
    VSgoto(vs, 8, 19);  // the view scrolls down and right
    const RECT cover = {3, 4, 4, 9};
    VSnew(2, 6, &cover, "", 0x70);
    Wrefresh();
    if (stored) {
      VSstorefill(vs, &whole, '.', 3);
      for (const Piece& p : pieces) VSstore(vs, p.row, p.column, p.width, p.text, 0x1e);
      EXPECT_EQ(changedFlag, 0) << "stored pieces are not drawn";
      VSshow(vs, &whole);
    } else {
      VSfill(vs, &whole, '.', 3);
      for (const Piece& p : pieces) VSputs(vs, p.row, p.column, p.width, p.text, 0x1e);
    }
    return Result{std::vector<CELL>(screenImage, screenImage + kScreenCells), changedFirst, changedLast};
  };
  const Result each = draw(false);
  const Result once = draw(true);
  EXPECT_EQ(once.first, each.first);
  EXPECT_EQ(once.last, each.last);
  ASSERT_EQ(once.image.size(), each.image.size());
  for (size_t i = 0; i < each.image.size(); ++i) {
    EXPECT_EQ(once.image[i].ch, each.image[i].ch) << "cell " << i;
    EXPECT_EQ(once.image[i].attr, each.image[i].attr) << "cell " << i;
  }
}

TEST_F(VScreenTest, CoveredScreenShowsItsChangesWhenUncovered) {
  const RECT rect = {0, 0, 4, 19};
  int vs = lettered(8, 20, rect);
  const RECT cover = {2, 2, 2, 8};
  int box = VSnew(1, 7, &cover, "", 0x70);
  VSputs(vs, 2, 0, kVSAll, "WRITTEN UNDER", 7);
  // Scrolling a covered screen repaints its visible cells instead of moving
  // the picture.
  VSscroll(VSwindow(vs), 1, 1);
  EXPECT_EQ(imageText(1, 0, 1), "W");
  EXPECT_EQ(imageText(1, 10, 10), "DERlmnopqr");
  EXPECT_EQ(imageText(4, 0, 3), "r5a");
  VSclose(box);
  EXPECT_EQ(shownBlock(0, 4, 20),
            "r1abcdefghijklmnopqr\nWRITTEN UNDERlmnopqr\nr3abcdefghijklmnopqr\n"
            "r4abcdefghijklmnopqr\nr5abcdefghijklmnopqr\n");
  VSclose(box);  // already free
  VSclose(-1);
}

TEST_F(VScreenTest, ScrollIgnoresWindowsThatShowNoScreen) {
  const RECT rect = {0, 0, 2, 9};
  const int first = lettered(10, 30, rect);
  const int firstWindow = VSwindow(first);
  lettered(10, 30, rect);
  VSclose(first);
  // A bare window in the freed slot, and a screen in the freed screen slot:
  // the bare window's old entry in windowScreen now names that screen.
  const int bare = Wnew(nullptr);
  ASSERT_EQ(bare, firstWindow);
  const int reused = lettered(10, 30, rect);
  ASSERT_EQ(reused, first);
  ASSERT_NE(VSwindow(reused), bare);
  VSscroll(bare, 1, 9999);
  Wclose(bare);
  VSscroll(bare, 1, 9999);  // a free slot
  VSscroll(-1, 1, 1);
  VSscroll(kMaxWindows, 1, 1);
  EXPECT_EQ(vscreens[reused]->viewRow, 0);
  EXPECT_EQ(shownBlock(0, 0, 4), "r0ab\n");
}

TEST_F(VScreenTest, FillClipsToTheScreenAndShowsPastEdgesAsBlanks) {
  const RECT rect = {0, 0, 3, 9};  // a window larger than its screen
  int vs = lettered(2, 6, rect);
  expectGolden(shownBlock(0, 4, 11), "vs_small");
  VSfill(vs, &fullRect, '.', 0x1E);
  EXPECT_EQ(shownBlock(0, 1, 7), "...... \n...... \n");
  EXPECT_EQ(machine->attrAt(1, 5), 0x1E);
  const RECT corner = {1, 4, 5, 9};
  VSfill(vs, &corner, '#', 7);
  EXPECT_EQ(cellsText(vs, 1, 0, 6), "....##");
  VSfill(-1, &fullRect, '#', 7);
}

}  // namespace
}  // namespace qmx::test
