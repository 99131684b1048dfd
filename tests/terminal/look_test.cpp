#include <gtest/gtest.h>

#include <set>

#include "pc/terminal/look.h"

namespace qmx::pc {
namespace {

TEST(CellLook, ColourAttributes) {
  struct Case {
    uint8_t attribute;
    Display display;
    short pair;
    unsigned styles;
  } cases[] = {
      {0x07, Display::Colour16, 0, 0},          // light grey on black: the default pair
      {0x00, Display::Colour16, 7, 0},          // black on black takes pair 7
      {0x1F, Display::Colour16, 31, 0},         // white on blue
      {0x8E, Display::Colour16, 14, kLookBlink},
      {0x0E, Display::Colour8, 6, kLookBold},   // yellow: brown made bold
      {0x5F, Display::Colour8, 47, kLookBold},  // white on magenta
      {0x0F, Display::Colour8, 0, kLookBold},
  };
  for (const Case& c : cases) {
    CellLook look = cellLook(c.attribute, c.display);
    EXPECT_EQ(look.pair, c.pair) << std::hex << int(c.attribute);
    EXPECT_EQ(look.styles, c.styles) << std::hex << int(c.attribute);
    EXPECT_FALSE(look.hidden);
  }
}

TEST(CellLook, EveryColourCombinationHasAPairOfItsOwn) {
  for (Display display : {Display::Colour16, Display::Colour8}) {
    int foregrounds = display == Display::Colour16 ? 16 : 8;
    std::set<short> pairs;
    for (int background = 0; background < 8; ++background) {
      for (int foreground = 0; foreground < foregrounds; ++foreground) {
        short pair = colourPair(foreground, background, display);
        EXPECT_GE(pair, 0);
        EXPECT_LT(pair, foregrounds * 8);
        pairs.insert(pair);
      }
    }
    EXPECT_EQ(pairs.size(), static_cast<size_t>(foregrounds * 8));
  }
}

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
      {0x71, 0, false},          // blue on grey is not underlined
  };
  for (const Case& c : cases) {
    CellLook look = cellLook(c.attribute, Display::Mono);
    EXPECT_EQ(look.pair, 0) << std::hex << int(c.attribute);
    EXPECT_EQ(look.styles, c.styles) << std::hex << int(c.attribute);
    EXPECT_EQ(look.hidden, c.hidden) << std::hex << int(c.attribute);
  }
}

TEST(CellLook, PcColoursInTheTerminalsNumbering) {
  const short sixteen[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int colour = 0; colour < 16; ++colour) EXPECT_EQ(hostColour(colour, 16), sixteen[colour]) << colour;
  EXPECT_EQ(hostColour(6, 8), 3);
  EXPECT_EQ(hostColour(6, 256), 130);  // brown, not dark yellow
  EXPECT_EQ(hostColour(14, 256), 11);
}

}  // namespace
}  // namespace qmx::pc
