#include "pc/display/raster.h"

#include <array>

#include "pc/display/cursor.h"
#include "pc/display/font.h"
#include "pc/monolook.h"
#include "pc/pc.h"

namespace qmx::pc {

namespace {

using Rgb = uint32_t;  // 0xRRGGBB

// The VGA text palette; colour 6 is brown, not dark yellow.
constexpr Rgb kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// The monochrome display's two intensities, on a VGA's screen.
constexpr Rgb kMonoNormal = 0xAAAAAA;
constexpr Rgb kMonoBright = 0xFFFFFF;
constexpr Rgb kBlack = 0x000000;

// The monochrome display underlines on the last line but one.
constexpr int kUnderlineLine = 14;

struct CellColours {
  Rgb foreground;
  Rgb background;
  bool underline;
  bool blink;
};

CellColours cellColours(uint8_t attribute, bool monochrome) {
  const bool blink = (attribute & 0x80) != 0;
  if (!monochrome) return {kPalette[attribute & 0x0F], kPalette[(attribute >> 4) & 0x07], false, blink};
  const MonoLook look = monoLook(attribute);
  if (look.hidden) return {kBlack, kBlack, false, false};
  // The intensity bit brightens the foreground, which is black in reverse.
  if (look.reverse) return {kBlack, kMonoNormal, false, look.blink};
  return {look.bright ? kMonoBright : kMonoNormal, kBlack, look.underline, look.blink};
}

using ColourTable = std::array<CellColours, 256>;

ColourTable makeColourTable(bool monochrome) {
  ColourTable table{};
  for (int attribute = 0; attribute < 256; ++attribute) {
    table[attribute] = cellColours(static_cast<uint8_t>(attribute), monochrome);
  }
  return table;
}

const CellColours& coloursOf(uint8_t attribute, bool monochrome) {
  static const ColourTable colour = makeColourTable(false);
  static const ColourTable mono = makeColourTable(true);
  return (monochrome ? mono : colour)[attribute];
}

// The 9 pixels of one scan line of a cell, bit 8 the leftmost. The 9th
// column is the background, except for the line-graphics codes C0h to DFh,
// where it repeats the 8th so that frames and bars join.
unsigned cellLine(uint8_t code, int line) {
  const unsigned glyph = kVgaFont[code][line];
  const bool lineGraphics = code >= 0xC0 && code <= 0xDF;
  return glyph << 1 | (lineGraphics ? glyph & 1 : 0);
}

bool cursorOnPage(const Screenshot& shot) {
  return shot.cursorRow >= 0 && shot.cursorRow < kVideoRows && shot.cursorColumn >= 0 &&
         shot.cursorColumn < kVideoCols;
}

void put(uint8_t* pixel, Rgb colour) {
  pixel[0] = static_cast<uint8_t>(colour >> 16);
  pixel[1] = static_cast<uint8_t>(colour >> 8);
  pixel[2] = static_cast<uint8_t>(colour);
}

void drawCell(const Screenshot& shot, BlinkPhase phase, int row, int column, uint8_t* picture) {
  const int cell = row * kVideoCols + column;
  const uint8_t code = shot.page[2 * cell];
  const CellColours& colours = coloursOf(shot.page[2 * cell + 1], shot.monochrome);
  const bool foregroundShown = !colours.blink || phase.textShown;

  CursorLines cursor{1, 0};
  if (phase.cursorShown && row == shot.cursorRow && column == shot.cursorColumn) {
    cursor = cursorLines(shot.cursorStart, shot.cursorEnd);
  }

  for (int line = 0; line < kCellHeight; ++line) {
    unsigned bits = 0;
    if (foregroundShown) bits = cellLine(code, line) | (colours.underline && line == kUnderlineLine ? 0x1FF : 0);
    // The cursor takes the foreground colour of its cell, blinking or not.
    if (line >= cursor.first && line <= cursor.last) bits = 0x1FF;
    uint8_t* pixel = picture + ((row * kCellHeight + line) * kPictureWidth + column * kCellWidth) * 3;
    for (int x = 0; x < kCellWidth; ++x, pixel += 3) {
      put(pixel, (bits >> (kCellWidth - 1 - x)) & 1 ? colours.foreground : colours.background);
    }
  }
}

}  // namespace

void rasterise(const Screenshot& shot, BlinkPhase phase, Picture* picture) {
  picture->resize(size_t(kPictureWidth) * kPictureHeight * 3);
  for (int row = 0; row < kVideoRows; ++row) {
    for (int column = 0; column < kVideoCols; ++column) drawCell(shot, phase, row, column, picture->data());
  }
}

BlinksShown blinksShown(const Screenshot& shot) {
  BlinksShown shown;
  if (cursorOnPage(shot)) {
    const CursorLines cursor = cursorLines(shot.cursorStart, shot.cursorEnd);
    shown.cursor = cursor.first <= cursor.last;
  }
  for (int cell = 0; cell < kVideoCells && !shown.text; ++cell) {
    const CellColours& colours = coloursOf(shot.page[2 * cell + 1], shot.monochrome);
    if (!colours.blink || colours.foreground == colours.background) continue;
    shown.text = colours.underline;
    for (int line = 0; line < kCellHeight && !shown.text; ++line) shown.text = cellLine(shot.page[2 * cell], line) != 0;
  }
  return shown;
}

bool blinkMatters(const Screenshot& shot) {
  const BlinksShown shown = blinksShown(shot);
  return shown.text || shown.cursor;
}

}  // namespace qmx::pc
