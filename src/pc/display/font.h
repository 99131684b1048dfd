// The VGA's 8 x 16 text font in code page 437 order: 16 rows a glyph, top
// first, the leftmost pixel in bit 7. The table is made at build time from
// the console font of the build machine (font_table.py).
#pragma once

#include <cstdint>

namespace qmx::pc {

extern const uint8_t kVgaFont[256][16];

}  // namespace qmx::pc
