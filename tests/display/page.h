// A video page built by hand for the picture tests, and the picture of it.
#pragma once

#include <cstdint>
#include <cstring>

#include "pc/display/raster.h"
#include "pc/png/pngfile.h"

namespace qmx::test {

// The shot points into this object's own bytes, which is why later puts show in the picture. A
// copied Page would still draw the original's bytes.
struct Page {
  uint8_t bytes[4000];
  pc::Screenshot shot{bytes, false, 0, 0, 32, 0};

  Page() {
    for (int cell = 0; cell < 2000; ++cell) put(cell / 80, cell % 80, ' ', 0x07);
  }
  // Row 1, column 2 is cell 82, bytes 164 and 165. Rows run 0 to 24 and columns 0 to 79.
  void put(int row, int column, uint8_t code, uint8_t attribute) {
    bytes[2 * (row * 80 + column)] = code;
    bytes[2 * (row * 80 + column) + 1] = attribute;
  }
  // Text running past column 79 continues at the start of the next row.
  void text(int row, int column, const char* text, uint8_t attribute) {
    for (size_t i = 0; i < std::strlen(text); ++i) put(row, column + int(i), uint8_t(text[i]), attribute);
  }
  void cursor(int row, int column, int start, int end) {
    shot.cursorRow = row;
    shot.cursorColumn = column;
    shot.cursorStart = start;
    shot.cursorEnd = end;
  }

  pc::RgbImage picture(pc::BlinkPhase phase = {}) const {
    pc::RgbImage image{pc::kPictureWidth, pc::kPictureHeight, {}};
    pc::rasterise(shot, phase, &image.pixels);
    return image;
  }
};

// The pixels of a block of cells.
inline pc::RgbImage cropCells(const pc::RgbImage& image, int row, int column, int rows, int columns) {
  pc::RgbImage crop{columns * pc::kCellWidth, rows * pc::kCellHeight, {}};
  for (int y = 0; y < crop.height; ++y) {
    // Three bytes a pixel; the block must lie wholly inside the image.
    const uint8_t* from = &image.pixels[((row * pc::kCellHeight + y) * image.width + column * pc::kCellWidth) * 3];
    crop.pixels.insert(crop.pixels.end(), from, from + crop.width * 3);
  }
  return crop;
}

// Pictures of the same height side by side.
inline pc::RgbImage sideBySide(const std::vector<pc::RgbImage>& parts) {
  // Needs at least one part; the first one sets the height.
  pc::RgbImage whole{0, parts.front().height, {}};
  for (const pc::RgbImage& part : parts) whole.width += part.width;
  // Pixels are stored line by line, so each output line joins line y of every part: widths 9 and
  // 18 give 27 + 54 bytes.
  for (int y = 0; y < whole.height; ++y) {
    for (const pc::RgbImage& part : parts) {
      const uint8_t* from = &part.pixels[size_t(y) * part.width * 3];
      whole.pixels.insert(whole.pixels.end(), from, from + part.width * 3);
    }
  }
  return whole;
}

}  // namespace qmx::test
