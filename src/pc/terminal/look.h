// How a PC text attribute looks on a host terminal: colours and styles on a
// colour terminal, or the styles of a monochrome display.
// Pure, so that the mapping is tested without a terminal.
#pragma once

#include <cstdint>

namespace qmx::pc {

enum class Display {
  Mono,      // no colours: shown as the monochrome adapter shows attributes
  Colour8,   // eight colours: the bright foregrounds are shown bold
  Colour16,  // sixteen colours or more
};

// Styles of a cell, as bits.
constexpr unsigned kLookBold = 1;
constexpr unsigned kLookBlink = 2;
constexpr unsigned kLookUnderline = 4;
constexpr unsigned kLookReverse = 8;

struct CellLook {
  short foreground;  // PC colour (0..15; 0..7 on eight colours), -1 on a monochrome display
  short background;  // PC colour (0..7), -1 on a monochrome display
  unsigned styles;   // kLook... bits
  bool hidden;       // the character is not shown (black on black on a mono display)

  bool operator==(const CellLook&) const = default;
};

CellLook cellLook(uint8_t attribute, Display display);

// The host terminal's number for a PC colour (0..15). Brown (6) is a dark
// yellow on a terminal of 16 colours and a true brown on one of 256.
short hostColour(int pcColour, int hostColours);

}  // namespace qmx::pc
