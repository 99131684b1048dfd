#include "pc/display/raster.h"

#include <algorithm>
#include <array>
#include <cstring>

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

void put(uint8_t* pixel, Rgb colour) {
  pixel[0] = static_cast<uint8_t>(colour >> 16);
  pixel[1] = static_cast<uint8_t>(colour >> 8);
  pixel[2] = static_cast<uint8_t>(colour);
}

// A character whose glyph has no pixel (blank, space, FFh, ...).
bool blankGlyph(uint8_t code) {
  static const std::array<bool, 256> blank = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
      table[c] = true;
      for (int line = 0; line < kCellHeight; ++line) table[c] = table[c] && kVgaFont[c][line] == 0;
    }
    return table;
  }();
  return blank[code];
}

// What a cell shows, everything that decides its pixels and nothing else:
// two cells of the same look have the same pixels.
struct CellLook {
  int glyph;  // the character drawn in the foreground colour, -1 for none
  bool underline;
  Rgb foreground;
  Rgb background;
  CursorLines cursor;

  bool operator==(const CellLook& other) const {
    return glyph == other.glyph && underline == other.underline && foreground == other.foreground &&
           background == other.background && cursor.first == other.cursor.first && cursor.last == other.cursor.last;
  }
};

CellLook lookOf(const Screenshot& shot, BlinkPhase phase, int row, int column) {
  const int cell = row * kVideoCols + column;
  const uint8_t code = shot.page[2 * cell];
  const CellColours& colours = coloursOf(shot.page[2 * cell + 1], shot.monochrome);
  // A foreground in the background's colour shows nothing.
  const bool foregroundShown = (!colours.blink || phase.textShown) && colours.foreground != colours.background;
  CellLook look{-1, false, colours.foreground, colours.background, {1, 0}};
  if (foregroundShown) {
    if (!blankGlyph(code)) look.glyph = code;
    look.underline = colours.underline;
  }
  if (phase.cursorShown && row == shot.cursorRow && column == shot.cursorColumn) {
    const CursorLines lines = cursorLines(shot.cursorStart, shot.cursorEnd);
    if (lines.first <= lines.last) look.cursor = lines;
  }
  // Nothing in the foreground colour: the cell is its background alone.
  if (look.glyph < 0 && !look.underline && look.cursor.first > look.cursor.last) look.foreground = look.background;
  return look;
}

void drawCell(const CellLook& look, int row, int column, uint8_t* picture) {
  for (int line = 0; line < kCellHeight; ++line) {
    unsigned bits = look.glyph >= 0 ? cellLine(static_cast<uint8_t>(look.glyph), line) : 0;
    if (look.underline && line == kUnderlineLine) bits = 0x1FF;
    // The cursor takes the foreground colour of its cell, blinking or not.
    if (line >= look.cursor.first && line <= look.cursor.last) bits = 0x1FF;
    uint8_t* pixel = picture + ((row * kCellHeight + line) * kPictureWidth + column * kCellWidth) * 3;
    for (int x = 0; x < kCellWidth; ++x, pixel += 3) {
      put(pixel, (bits >> (kCellWidth - 1 - x)) & 1 ? look.foreground : look.background);
    }
  }
}

}  // namespace

void rasterise(const Screenshot& shot, BlinkPhase phase, Picture* picture) {
  picture->resize(size_t(kPictureWidth) * kPictureHeight * 3);
  rasteriseCells(shot, phase, kWholePage, picture);
}

void rasteriseCells(const Screenshot& shot, BlinkPhase phase, CellRect block, Picture* picture) {
  for (int row = block.top; row <= block.bottom; ++row) {
    for (int column = block.left; column <= block.right; ++column) {
      drawCell(lookOf(shot, phase, row, column), row, column, picture->data());
    }
  }
}

CellRect changedCells(const Screenshot& before, BlinkPhase beforePhase, const Screenshot& after,
                      BlinkPhase afterPhase) {
  // The same page, cursor and phase, as between the notes of a tune.
  if (beforePhase.textShown == afterPhase.textShown && beforePhase.cursorShown == afterPhase.cursorShown &&
      before.monochrome == after.monochrome && before.cursorRow == after.cursorRow &&
      before.cursorColumn == after.cursorColumn && before.cursorStart == after.cursorStart &&
      before.cursorEnd == after.cursorEnd && std::memcmp(before.page, after.page, 2 * kVideoCells) == 0) {
    return kNoCells;
  }
  CellRect changed{kVideoRows, kVideoCols, -1, -1};
  for (int row = 0; row < kVideoRows; ++row) {
    for (int column = 0; column < kVideoCols; ++column) {
      if (lookOf(before, beforePhase, row, column) == lookOf(after, afterPhase, row, column)) continue;
      changed.top = std::min(changed.top, row);
      changed.left = std::min(changed.left, column);
      changed.bottom = std::max(changed.bottom, row);
      changed.right = std::max(changed.right, column);
    }
  }
  return changed;
}

bool blinkMatters(const Screenshot& shot) { return !changedCells(shot, {true, true}, shot, {false, false}).empty(); }

BlinksShown blinksShown(const Screenshot& shot) {
  BlinksShown shown;
  for (int row = 0; row < kVideoRows && !shown.text; ++row) {
    for (int column = 0; column < kVideoCols && !shown.text; ++column) {
      shown.text = !(lookOf(shot, {true, false}, row, column) == lookOf(shot, {false, false}, row, column));
    }
  }
  if (shot.cursorRow >= 0 && shot.cursorRow < kVideoRows && shot.cursorColumn >= 0 && shot.cursorColumn < kVideoCols) {
    shown.cursor = !(lookOf(shot, {true, true}, shot.cursorRow, shot.cursorColumn) ==
                     lookOf(shot, {true, false}, shot.cursorRow, shot.cursorColumn));
  }
  return shown;
}

}  // namespace qmx::pc
