#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "display/golden.h"
#include "display/page.h"
#include "pc/display/font.h"

namespace qmx::pc {
namespace {

using test::matchesGoldenPicture;
using test::Page;

uint32_t pixelAt(const RgbImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

const char kHex[] = "0123456789ABCDEF";

// Every code spaced out in light grey and packed in yellow on blue (where
// the line-graphics codes join and the others keep a gap), and every
// foreground colour on every background.
TEST(Picture, EveryGlyphAndColour) {
  Page page;
  page.text(0, 0, "Spaced", 0x0F);
  page.text(0, 40, "Packed", 0x0F);
  page.text(0, 60, "Packed", 0x0F);
  for (int code = 0; code < 256; ++code) {
    const int row = 1 + code / 16;
    page.put(row, 0, kHex[code / 16], 0x0F);
    page.put(row, 2 + 2 * (code % 16), uint8_t(code), 0x07);
    page.put(row, 40 + code % 16, uint8_t(code), 0x1E);
    page.put(row, 60 + code % 16, uint8_t(code), 0x70);
  }
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const auto attribute = uint8_t(background << 4 | foreground);
      page.put(17 + background, 2 + 3 * foreground, 0xDB, attribute);
      page.put(17 + background, 3 + 3 * foreground, uint8_t(kHex[foreground]), attribute);
    }
  }
  EXPECT_TRUE(matchesGoldenPicture(page.picture(), "glyphs"));
}

TEST(Picture, TheSixteenColoursOfTheVgaPalette) {
  const uint32_t palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  Page page;
  for (int colour = 0; colour < 16; ++colour) {
    page.put(0, colour, 0xDB, uint8_t(colour));            // a full block in the foreground
    page.put(1, colour, ' ', uint8_t((colour & 7) << 4));  // a blank in the background
  }
  const RgbImage image = page.picture();
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(pixelAt(image, colour * kCellWidth + 4, 8), palette[colour]) << colour;
    EXPECT_EQ(pixelAt(image, colour * kCellWidth + 4, kCellHeight + 8), palette[colour & 7]) << colour;
  }
}

// The 9th pixel column repeats the 8th for C0h to DFh only, on every line.
TEST(Picture, LineGraphicsFillTheNinthColumn) {
  const struct {
    uint8_t code;
    bool repeats;
  } cases[] = {{0xC0, true},  {0xC4, true},  {0xCD, true},  {0xDB, true},  {0xDF, true},
               {0xBF, false}, {0xB3, false}, {0xE0, false}, {0x5F, false}, {0xB0, false}};
  for (const auto& c : cases) {
    Page page;
    page.put(0, 0, c.code, 0x1E);
    const RgbImage image = page.picture();
    for (int line = 0; line < kCellHeight; ++line) {
      const uint32_t eighth = pixelAt(image, 7, line);
      const uint32_t ninth = pixelAt(image, 8, line);
      EXPECT_EQ(ninth, c.repeats ? eighth : 0x0000AAu) << std::hex << int(c.code) << " line " << line;
      EXPECT_EQ(eighth, (kVgaFont[c.code][line] & 1) ? 0xFFFF55u : 0x0000AAu) << std::hex << int(c.code);
    }
  }
}

// A page with blinking text and the cursor on a blinking cell, in the two
// phases where the text and the cursor blink apart: the cursor keeps the
// foreground colour of its cell while the text is hidden.
TEST(Picture, BlinkingTextAndCursor) {
  Page page;
  page.text(2, 4, "Steady yellow", 0x0E);
  page.text(3, 4, "Blinking yellow", 0x8E);
  page.text(4, 4, "Blinking white on red", 0xCF);
  page.text(5, 4, "Blinking blue on grey", 0xF1);
  page.text(6, 4, "\xC9\xCD\xCD\xCD\xBB blinking frame", 0x8B);
  page.text(8, 4, "Cursor on a blinking cell:", 0x07);
  page.text(8, 31, "X", 0x8A);
  page.cursor(8, 31, 6, 7);
  EXPECT_TRUE(matchesGoldenPicture(page.picture({true, false}), "blink_text_shown"));
  EXPECT_TRUE(matchesGoldenPicture(page.picture({false, true}), "blink_text_hidden"));

  // Phases that do not show a difference draw the same picture.
  EXPECT_EQ(page.picture({true, true}).pixels, page.picture({true, true}).pixels);
  Page steady;
  steady.text(2, 4, "Steady", 0x0E);
  EXPECT_EQ(steady.picture({true, true}).pixels, steady.picture({false, false}).pixels);
}

// The cursor shapes side by side, each on the E of a block of letters: the
// underline a program gets for (6, 7) and for the monochrome (11, 12), a
// block, the lower half, a line at the top, and none.
TEST(Picture, CursorShapes) {
  const int shapes[][2] = {{6, 7}, {11, 12}, {0, 7}, {4, 7}, {0, 1}, {32, 0}};
  std::vector<RgbImage> panels;
  for (const auto& shape : shapes) {
    Page page;
    page.text(0, 0, "ABC", 0x1E);
    page.text(1, 0, "DEF", 0x1E);
    page.text(2, 0, "GHI", 0x1E);
    page.cursor(1, 1, shape[0], shape[1]);
    panels.push_back(test::cropCells(page.picture(), 0, 0, 3, 4));
  }
  EXPECT_TRUE(matchesGoldenPicture(test::sideBySide(panels), "cursor_shapes"));
}

TEST(Picture, CursorOffThePageIsNotDrawn) {
  Page page;
  const RgbImage blank = page.picture();
  const int places[][2] = {{25, 0}, {0, 80}, {-1, 0}, {0, -1}};
  for (const auto& place : places) {
    page.cursor(place[0], place[1], 0, 7);
    EXPECT_EQ(page.picture().pixels, blank.pixels) << place[0] << "," << place[1];
    EXPECT_FALSE(blinkMatters(page.shot)) << place[0] << "," << place[1];
  }
}

// Attributes on the monochrome display, in both phases of the blink, with
// the cursor of the monochrome adapter.
TEST(Picture, MonochromeAttributes) {
  const uint8_t attributes[] = {0x07, 0x0F, 0x01, 0x09, 0x70, 0x78, 0x00, 0x08, 0x87,
                                0x8F, 0xF0, 0x81, 0x1F, 0x13, 0x71, 0x77, 0x5A};
  Page page;
  page.shot.monochrome = true;
  int row = 1;
  for (uint8_t attribute : attributes) {
    char label[8];
    std::snprintf(label, sizeof label, "%02X", attribute);
    page.text(row, 2, label, 0x07);
    page.text(row, 6, "Quelmordanix 0123 \xC9\xCD\xBB gjpqy", attribute);
    ++row;
  }
  page.cursor(2, 10, 11, 12);
  EXPECT_TRUE(matchesGoldenPicture(page.picture({true, true}), "mono_shown"));
  EXPECT_TRUE(matchesGoldenPicture(page.picture({false, false}), "mono_hidden"));
}

TEST(Picture, BlinkMattersOnlyWhenAPixelWouldChange) {
  const struct {
    const char* what;
    uint8_t code;
    uint8_t attribute;
    bool monochrome;
    int cursorStart;
    bool matters;
  } cases[] = {
      {"nothing blinks", 'A', 0x0E, false, 32, false},
      {"a blinking letter", 'A', 0x8E, false, 32, true},
      {"a blinking blank", ' ', 0x8E, false, 32, false},
      {"a letter blinking in its background colour", 'A', 0x91, false, 32, false},
      {"the cursor", ' ', 0x07, false, 6, true},
      {"a blinking letter hidden on the mono display", 'A', 0x80, true, 32, false},
      {"a blinking underlined blank on the mono display", ' ', 0x81, true, 32, true},
      {"a blinking blank on the mono display", ' ', 0x87, true, 32, false},
  };
  for (const auto& c : cases) {
    Page page;
    page.shot.monochrome = c.monochrome;
    page.put(12, 40, c.code, c.attribute);
    page.cursor(12, 40, c.cursorStart, 7);
    EXPECT_EQ(blinkMatters(page.shot), c.matters) << c.what;
    // Which blink: the cursor's where it shows, the text's for the rest.
    const BlinksShown shown = blinksShown(page.shot);
    EXPECT_EQ(shown.cursor, c.cursorStart != 32) << c.what;
    EXPECT_EQ(shown.text, c.matters && c.cursorStart == 32) << c.what;
    // Where it does not matter, the two phases draw the same picture.
    if (!c.matters) {
      EXPECT_EQ(page.picture({true, true}).pixels, page.picture({false, false}).pixels) << c.what;
    }
  }
}

// The block to draw again when what the card shows changes: exactly the
// cells whose pixels differ, none when the picture stays the same (a phase
// of the blink that shows nowhere, a colour that shows on no pixel).
TEST(Picture, ChangedCellsAreThoseWhosePixelsDiffer) {
  using Setup = void (*)(Page&);
  const Setup fleetBlinks = [](Page& p) {
    p.text(2, 4, "Steady", 0x0E);
    p.put(5, 30, 0x10, 0x8C);
  };
  const struct {
    const char* what;
    Setup before;
    BlinkPhase beforePhase;
    Setup after;
    BlinkPhase afterPhase;
    CellRect changed;
  } cases[] = {
      {"nothing changes", fleetBlinks, {true, true}, fleetBlinks, {true, true}, kNoCells},
      {"a blinking fleet hides", fleetBlinks, {true, true}, fleetBlinks, {false, true}, {5, 30, 5, 30}},
      {"the cursor's phase changes where no cursor shows",
       fleetBlinks,
       {true, true},
       fleetBlinks,
       {true, false},
       kNoCells},
      {"the cursor's phase changes",
       [](Page& p) { p.cursor(10, 20, 6, 7); },
       {true, true},
       [](Page& p) { p.cursor(10, 20, 6, 7); },
       {true, false},
       {10, 20, 10, 20}},
      {"the cursor moves",
       [](Page& p) { p.cursor(1, 1, 6, 7); },
       {true, true},
       [](Page& p) { p.cursor(20, 70, 6, 7); },
       {true, true},
       {1, 1, 20, 70}},
      {"the cursor's shape changes",
       [](Page& p) { p.cursor(3, 3, 6, 7); },
       {true, true},
       [](Page& p) { p.cursor(3, 3, 0, 7); },
       {true, true},
       {3, 3, 3, 3}},
      {"a character changes in the last cell",
       [](Page& p) { p.put(24, 79, 'A', 0x07); },
       {true, true},
       [](Page& p) { p.put(24, 79, 'B', 0x07); },
       {true, true},
       {24, 79, 24, 79}},
      {"a blank changes its foreground",
       [](Page& p) { p.put(7, 7, ' ', 0x07); },
       {true, true},
       [](Page& p) { p.put(7, 7, ' ', 0x0E); },
       {true, true},
       kNoCells},
      {"a blinking blank hides",
       [](Page& p) { p.put(7, 7, ' ', 0x8E); },
       {true, true},
       [](Page& p) { p.put(7, 7, ' ', 0x8E); },
       {false, true},
       kNoCells},
      {"the monochrome look of light grey on black",
       [](Page& p) { p.text(9, 9, "Hi", 0x07); },
       {true, true},
       [](Page& p) {
         p.text(9, 9, "Hi", 0x07);
         p.shot.monochrome = true;
       },
       {true, true},
       kNoCells},
      {"the monochrome look of yellow on blue",
       [](Page& p) { p.text(9, 9, "Hi", 0x1E); },
       {true, true},
       [](Page& p) {
         p.text(9, 9, "Hi", 0x1E);
         p.shot.monochrome = true;
       },
       {true, true},
       {9, 9, 9, 10}},
  };
  for (const auto& c : cases) {
    Page before, after;
    c.before(before);
    c.after(after);
    const CellRect got = changedCells(before.shot, c.beforePhase, after.shot, c.afterPhase);
    if (c.changed.empty()) {
      EXPECT_TRUE(got.empty()) << c.what;
    } else {
      EXPECT_EQ(std::vector<int>({got.top, got.left, got.bottom, got.right}),
                std::vector<int>({c.changed.top, c.changed.left, c.changed.bottom, c.changed.right}))
          << c.what;
    }
    // The pictures agree with it: outside the block every pixel is the same.
    const RgbImage first = before.picture(c.beforePhase), second = after.picture(c.afterPhase);
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const bool inside = row >= got.top && row <= got.bottom && column >= got.left && column <= got.right;
        if (inside) continue;
        EXPECT_EQ(test::cropCells(first, row, column, 1, 1).pixels, test::cropCells(second, row, column, 1, 1).pixels)
            << c.what << ": cell " << row << "," << column;
      }
    }
  }
}

// Drawing the changed block into the picture of before gives the picture of after.
TEST(Picture, DrawingTheChangedCellsGivesTheNewPicture) {
  Page before, after;
  before.text(3, 10, "Turn 1", 0x0F);
  before.cursor(3, 16, 6, 7);
  after.text(3, 10, "Turn 2", 0x8F);
  after.cursor(4, 0, 6, 7);
  Picture picture;
  rasterise(before.shot, {true, true}, &picture);
  rasteriseCells(after.shot, {false, true}, changedCells(before.shot, {true, true}, after.shot, {false, true}),
                 &picture);
  EXPECT_EQ(picture, after.picture({false, true}).pixels);
}

}  // namespace
}  // namespace qmx::pc
