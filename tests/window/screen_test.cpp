/*
 * Checks the layer below the windows: the Wscr calls that write into screenImage, and the refresh
 * that carries the image to video memory. The two are linked by one changed range, changedFirst to
 * changedLast with changedFlag, which writes widen and Wrefresh copies and then empties. Cells are
 * numbered row * 80 + column, from 0 to 1999. Tests call Wresetchanged between steps so that a
 * range shows the last step alone.
 */
#include <memory>
#include <utility>

#include "fixture.h"

namespace qmx::test {
namespace {

// A headless machine that also notes every block told to the display.
class BlockRecorder : public pc::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  // Notes the block and then passes it on, so the headless machine still handles it as usual.
  void videoChanged(int first, int count) override {
    blocks.emplace_back(first, count);
    HeadlessBackend::videoChanged(first, count);
  }
  std::vector<std::pair<int, int>> blocks;
};

class ScreenTest : public WindowTest {
 protected:
  // Winit is left out, so a test starts with an untouched image and an empty changed range.
  void SetUp() override { start({}, false); }

  // The backend given to installBackend owns the recorder; the pointer returned is for looking at
  // it. The fixture's machine is not updated, so a test that calls this must use the returned
  // pointer instead.
  BlockRecorder* installRecorder(bool monochrome) {
    resetWindowState();
    auto* recorder = new BlockRecorder(pc::HeadlessOptions{.monochrome = monochrome});
    pc::installBackend(std::unique_ptr<pc::Backend>(recorder));
    // Drops blocks noted during installation, leaving those of the test's own refresh.
    recorder->blocks.clear();
    return recorder;
  }

  static void expectRange(int first, int last) {
    EXPECT_EQ(changedFlag, 1);
    EXPECT_EQ(changedFirst, first);
    EXPECT_EQ(changedLast, last);
  }
  // An empty range has first at the last cell and last at cell 0, so the bounds of the first write
  // replace both.
  static void expectNothingChanged() {
    EXPECT_EQ(changedFlag, 0);
    EXPECT_EQ(changedFirst, 1999);
    EXPECT_EQ(changedLast, 0);
  }
};

TEST_F(ScreenTest, ClipRect) {
  RECT r = {-3, -1, 30, 100};
  EXPECT_EQ(Wcliprect(&r, 24, 79, &r), 1);  // source and result the same RECT
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 24);
  EXPECT_EQ(r.right, 79);
  // Row 25 lies just below the last row, 24, so nothing is left and the result is 0.
  const RECT below = {25, 0, 30, 79};
  EXPECT_EQ(Wcliprect(&below, 24, 79, &r), 0);
}

TEST_F(ScreenTest, WritesExtendTheChangedRangeLinearly) {
  expectNothingChanged();
  const RECT box = makeRect(2, 70, 3, 75);
  Wscrfill(&box, 'x', 0x1F);
  // From cell 230 to cell 315. The range is a single run, so it takes in 86 cells although the box
  // has only 12.
  expectRange(2 * 80 + 70, 3 * 80 + 75);
  // The length is given because the text holds NULs, the untouched cells on both sides of the box.
  EXPECT_EQ(imageText(3, 69, 8), std::string("\0xxxxxx\0", 8));
  EXPECT_EQ(imageAttr(2, 75), 0x1F);
  Wscrtext(0, 0, 1, "a", 7);
  expectRange(0, 3 * 80 + 75);

  Wresetchanged();
  Wscrfill(&fullRect, ' ', 7);
  expectRange(0, 1999);

  Wresetchanged();
  const RECT offScreen = {25, 0, 30, 79};
  Wscrfill(&offScreen, 'x', 7);
  expectNothingChanged();
}

TEST_F(ScreenTest, TextAndCellsAreClippedToTheRow) {
  Wscrtext(1, 75, 10, "0123456789", 0x70);
  EXPECT_EQ(imageText(1, 75, 5), "01234");
  EXPECT_EQ(imageText(2, 0, 1), std::string(1, '\0'));  // nothing wrapped round
  // Five of the ten characters fit, so the range ends at cell 159 and not at the width asked for.
  expectRange(80 + 75, 80 + 79);

  Wresetchanged();
  Wscrtext(3, 0, 10, "", 7);
  Wscrtext(3, 0, 0, "abc", 7);
  Wscrtext(-1, 0, 5, "abc", 7);
  const CELL cells[2] = {{'a', 7}, {'b', 7}};
  Wscrcells(25, 0, cells, 2);
  Wscrcells(0, 80, cells, 2);
  Wscrcells(0, 0, cells, 0);
  expectNothingChanged();

  Wscrcells(4, 79, cells, 2);
  EXPECT_EQ(imageText(4, 79, 1), "a");
  expectRange(4 * 80 + 79, 4 * 80 + 79);
}

TEST_F(ScreenTest, MoveKeepsOverlappingCellsAndMarksTheDestination) {
  for (int row = 0; row < 25; ++row) {
    char text[81];
    // Neighbours in a row or column differ by one letter, so a cell moved by the wrong distance
    // shows up.
    for (int c = 0; c < 80; ++c) text[c] = static_cast<char>('A' + (row + c) % 26);
    text[80] = '\0';
    Wscrtext(row, 0, 80, text, 7);
  }
  auto before = [](int row, int column) { return static_cast<char>('A' + (row + column) % 26); };
  const struct {
    RECT rect;
    // Direction 0 is up, 1 down, 2 left and 3 right; dRow and dCol give the shift expected of each
    // cell.
    int direction, n, dRow, dCol;
  } cases[] = {
      {{2, 0, 10, 79}, 0, 2, -2, 0},  // whole width, one block
      {{2, 5, 10, 20}, 0, 2, -2, 0}, {{2, 5, 10, 20}, 1, 3, 3, 0}, {{2, 5, 10, 20}, 2, 4, 0, -4},
      {{2, 5, 10, 20}, 3, 4, 0, 4},  {{0, 0, 20, 79}, 1, 4, 4, 0},
  };
  for (const auto& c : cases) {
    CELL saved[kScreenCells];
    std::copy(std::begin(screenImage), std::end(screenImage), saved);
    // Putting the saved image back at the end of a round does not touch the range, so it is
    // emptied here.
    Wresetchanged();
    Wscrmove(&c.rect, c.direction, c.n);
    for (int row = c.rect.top; row <= c.rect.bottom; ++row)
      for (int col = c.rect.left; col <= c.rect.right; ++col)
        ASSERT_EQ(screenImage[(row + c.dRow) * 80 + col + c.dCol].ch, before(row, col))
            << "direction " << c.direction << " cell " << row << "," << col;
    // Only the destination is marked. For rows 2 to 10, columns 5 to 20, moved up by 2, that is
    // cell 5 to cell 660.
    expectRange((c.rect.top + c.dRow) * 80 + c.rect.left + c.dCol,
                (c.rect.bottom + c.dRow) * 80 + c.rect.right + c.dCol);
    std::copy(std::begin(saved), std::end(saved), screenImage);
  }
  Wresetchanged();
  const RECT r = {2, 5, 10, 20};
  Wscrmove(&r, 0, 0);
  // Row 2 would land on row -1, so the whole move is dropped rather than clipped.
  Wscrmove(&r, 0, 3);  // the destination would leave the screen
  expectNothingChanged();
}

TEST_F(ScreenTest, RefreshCopiesOnlyTheChangedRange) {
  Wscrtext(5, 10, 3, "abc", 0x1E);
  Wrefresh();
  EXPECT_EQ(machine->screenLines()[5].substr(10, 3), "abc");
  EXPECT_EQ(machine->attrAt(5, 11), 0x1E);
  expectNothingChanged();

  // Whatever the display shows now stays: nothing is copied a second time.
  pc::videoMemory()[2 * (5 * 80 + 10)] = 'z';
  Wrefresh();
  EXPECT_EQ(machine->charAt(5, 10), 'z');
  EXPECT_EQ(videoSegment, 0xB800);
}

TEST_F(ScreenTest, ColourCopyGoesInRetraceSizedBlocks) {
  BlockRecorder* recorder = installRecorder(false);
  Wscrfill(&fullRect, ' ', 7);
  Wrefresh();
  // Blocks of 240 and 94 cells alternate, 334 a pair. Five pairs make 1670, another 240 make 1910,
  // and the last block is cut to the 90 that remain of 2000.
  const std::vector<std::pair<int, int>> expected = {
      {0, 240},    {240, 94},  {334, 240},  {574, 94},  {668, 240},  {908, 94},
      {1002, 240}, {1242, 94}, {1336, 240}, {1576, 94}, {1670, 240}, {1910, 90},
  };
  EXPECT_EQ(recorder->blocks, expected);
  EXPECT_EQ(videoSegment, 0xB800);
}

TEST_F(ScreenTest, MonochromeCopyIsOneBlock) {
  BlockRecorder* recorder = installRecorder(true);
  Wscrtext(1, 0, 5, "hello", 7);
  Wscrtext(20, 0, 5, "world", 7);
  Wrefresh();
  // One block from cell 80 to cell 1604, 1525 cells, including the unchanged rows between the two
  // words.
  const std::vector<std::pair<int, int>> expected = {{80, 20 * 80 + 5 - 80}};
  EXPECT_EQ(recorder->blocks, expected);
  EXPECT_EQ(videoSegment, 0xB000);
}

TEST_F(ScreenTest, KeyReadyRefreshesOnlyWhenNoKeyWaits) {
  Wscrtext(0, 0, 2, "hi", 7);
  machine->pushKeys("x");
  Wkeyready();
  EXPECT_EQ(changedFlag, 1);
  // Takes the waiting key, so the next Wkeyready finds the queue empty and refreshes.
  Wgetkey();
  Wkeyready();
  EXPECT_EQ(changedFlag, 0);
  EXPECT_EQ(machine->screenLines()[0].substr(0, 2), "hi");
}

}  // namespace
}  // namespace qmx::test
