// The picture a VGA card shows in text mode: the video page, the cursor and
// the blink phase turned into a 720 x 400 image of 9 x 16 cells, in the VGA
// font and palette. Host-independent: the window, the browser page, the
// screenshots and the tests all draw with it.
#pragma once

#include <cstdint>
#include <vector>

namespace qmx::pc {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr int kPictureWidth = 80 * kCellWidth;    // 720
constexpr int kPictureHeight = 25 * kCellHeight;  // 400

// What the card shows at one moment.
struct Screenshot {
  const uint8_t* page;  // 4000 bytes: (character, attribute) for each of the 2000 cells
  bool monochrome;      // the monochrome adapter's look (mode 7)
  int cursorRow;        // where the BIOS put the cursor
  int cursorColumn;
  int cursorStart;  // its shape in scan lines, as the program set it; start 32 hides it
  int cursorEnd;
};

// What the machine shows now: its video page, the look of its video mode
// (mode 7 is the monochrome adapter's) and its cursor.
Screenshot machineScreenshot();

// Both blinks as the display's frame counter drives them: the text with
// attribute bit 7 shows and hides in turn every 16 frames of the 70 Hz
// display, the cursor every 8.
struct BlinkPhase {
  bool textShown = true;
  bool cursorShown = true;
};

// The phase at a time since the display started (>= 0), and the time of its
// next change (every change of the text's phase is one of the cursor's too),
// or of the text's next change alone, in milliseconds. At the change time the
// new phase shows.
BlinkPhase blinkPhaseAt(double ms);
double nextBlinkChangeAt(double ms);
double nextTextBlinkChangeAt(double ms);

// An RGB image: 3 bytes a pixel, rows of kPictureWidth pixels, top first.
using Picture = std::vector<uint8_t>;

// A block of cells: rows top to bottom, columns left to right; empty when
// top > bottom.
struct CellRect {
  int top;
  int left;
  int bottom;
  int right;

  bool empty() const { return top > bottom; }
};
constexpr CellRect kWholePage = {0, 0, 24, 79};
constexpr CellRect kNoCells = {0, 0, -1, -1};

// Draws the whole picture (resized to kPictureWidth * kPictureHeight * 3).
void rasterise(const Screenshot& shot, BlinkPhase phase, Picture* picture);
// Draws the cells of the block into a picture of the whole size; the rest
// of it stays as it was.
void rasteriseCells(const Screenshot& shot, BlinkPhase phase, CellRect block, Picture* picture);

// The smallest block that holds every cell whose pixels differ between two
// pictures; empty when the pictures are the same.
CellRect changedCells(const Screenshot& before, BlinkPhase beforePhase, const Screenshot& after, BlinkPhase afterPhase);

// Which of the blinks change anything in this picture: some cell blinks
// (the text's), the cursor is shown on the page (the cursor's).
struct BlinksShown {
  bool text = false;
  bool cursor = false;
};
BlinksShown blinksShown(const Screenshot& shot);
// Whether the blink phase changes anything in this picture at all.
bool blinkMatters(const Screenshot& shot);

}  // namespace qmx::pc
