#include "pc/terminal/look.h"

namespace qmx::pc {

short hostColour(int pcColour, int hostColours) {
  // The PC numbers blue 1 and red 4; the terminal's ANSI order is the reverse.
  static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (pcColour == 6 && hostColours >= 256) return 130;  // #af5f00
  short colour = kAnsi[pcColour & 7];
  return pcColour >= 8 ? static_cast<short>(colour + 8) : colour;
}

CellLook cellLook(uint8_t attribute, Display display) {
  int foreground = attribute & 0x0F;
  auto background = static_cast<short>((attribute >> 4) & 0x07);
  unsigned blink = (attribute & 0x80) ? kLookBlink : 0;
  if (display == Display::Colour16) return {static_cast<short>(foreground), background, blink, false};
  if (display == Display::Colour8) {
    unsigned bold = foreground >= 8 ? kLookBold : 0;
    return {static_cast<short>(foreground & 7), background, bold | blink, false};
  }

  // The monochrome adapter knows black on light grey (reverse), black on
  // black (nothing shown) and blue on black (underlined); every other
  // colour is plain. The intensity bit makes any of them bright.
  unsigned bold = (foreground & 8) ? kLookBold : 0;
  int colour = foreground & 7;
  if (colour == 0 && background == 7) return {-1, -1, kLookReverse | bold | blink, false};
  if (colour == 0 && background == 0) return {-1, -1, 0, true};
  if (colour == 1 && background == 0) return {-1, -1, kLookUnderline | bold | blink, false};
  return {-1, -1, bold | blink, false};
}

}  // namespace qmx::pc
