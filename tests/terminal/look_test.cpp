/*
 * Checks how a PC attribute byte becomes a terminal look, and how PC colour numbers become the
 * terminal's. Bit 7 is blink, bits 4 to 6 the background, bits 0 to 3 the foreground. With eight
 * colours, foreground bit 3 turns into bold: DF gives colour 7 on 5, bold and blinking.
 */
#include "pc/terminal/look.h"

#include <gtest/gtest.h>

namespace qmx::pc {
namespace {

TEST(CellLook, ColourAttributes) {
  struct Case {
    uint8_t attribute;
    Display display;
    CellLook look;
  } cases[] = {
      {0x07, Display::Colour16, {7, 0, 0, false}},
      {0x1F, Display::Colour16, {15, 1, 0, false}},
      {0x8E, Display::Colour16, {14, 0, kLookBlink, false}},
      {0x00, Display::Colour16, {0, 0, 0, false}},         // black on black is shown, in black
      {0x0E, Display::Colour8, {6, 0, kLookBold, false}},  // yellow: brown made bold
      {0xDF, Display::Colour8, {7, 5, kLookBold | kLookBlink, false}},
  };
  for (const Case& c : cases) EXPECT_EQ(cellLook(c.attribute, c.display), c.look) << std::hex << int(c.attribute);
}

// Foreground 1 underlines only on background 0, and bit 3 adds bold, so 09 has both while 71 has
// neither.
TEST(CellLook, MonochromeShowsAttributesAsTheMonoAdapterDoes) {
  struct Case {
    uint8_t attribute;
    unsigned styles;
    bool hidden;
  } cases[] = {
      {0x07, 0, false},
      {0x0F, kLookBold, false},
      {0x01, kLookUnderline, false},
      {0x09, kLookUnderline | kLookBold, false},
      {0x70, kLookReverse, false},
      {0xF0, kLookReverse | kLookBlink, false},
      {0x87, kLookBlink, false},
      {0x00, 0, true},
      {0x1F, kLookBold, false},  // other colours are plain
      {0x5F, kLookBold, false},
      {0x71, 0, false},  // blue on grey is not underlined
  };
  for (const Case& c : cases) {
    CellLook look = cellLook(c.attribute, Display::Mono);
    // The value -1 stands for no colour of its own; mono looks differ only by styles and hidden.
    EXPECT_EQ(look.foreground, -1) << std::hex << int(c.attribute);
    EXPECT_EQ(look.background, -1) << std::hex << int(c.attribute);
    EXPECT_EQ(look.styles, c.styles) << std::hex << int(c.attribute);
    EXPECT_EQ(look.hidden, c.hidden) << std::hex << int(c.attribute);
  }
}

// PC numbers have blue in bit 0 and red in bit 2, the terminal the reverse. So 6 (110) becomes 3
// (011), and 12 becomes 9 with bit 3 kept.
TEST(CellLook, PcColoursInTheTerminalsNumbering) {
  const short sixteen[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(hostColour(colour, 16), sixteen[colour]) << colour;
  EXPECT_EQ(hostColour(6, 8), 3);
  EXPECT_EQ(hostColour(6, 256), 130);  // brown, not dark yellow
  EXPECT_EQ(hostColour(14, 256), 11);
}

}  // namespace
}  // namespace qmx::pc
