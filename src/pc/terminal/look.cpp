#include "pc/terminal/look.h"

namespace qmx::pc {

short colourPair(int foreground, int background, Display display) {
  int index = display == Display::Colour16 ? background * 16 + foreground : background * 8 + (foreground & 7);
  // Pair 0 is the terminal's default pair, set to light grey on black; the
  // pair that black on black would have takes its place.
  if (index == 7) return 0;
  if (index == 0) return 7;
  return static_cast<short>(index);
}

short hostColour(int pcColour, int hostColours) {
  // The PC numbers blue 1 and red 4; the terminal's ANSI order is the reverse.
  static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (pcColour == 6 && hostColours >= 256) return 130;  // #af5f00
  short colour = kAnsi[pcColour & 7];
  return pcColour >= 8 ? static_cast<short>(colour + 8) : colour;
}

CellLook cellLook(uint8_t attribute, Display display) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  unsigned blink = (attribute & 0x80) ? kLookBlink : 0;
  if (display != Display::Mono) {
    unsigned bold = (display == Display::Colour8 && foreground >= 8) ? kLookBold : 0;
    return {colourPair(foreground, background, display), bold | blink, false};
  }

  // The monochrome adapter knows black on light grey (reverse), black on
  // black (nothing shown) and blue on black (underlined); every other
  // colour is plain. The intensity bit makes any of them bright.
  unsigned bold = (foreground & 8) ? kLookBold : 0;
  int colour = foreground & 7;
  if (colour == 0 && background == 7) return {0, kLookReverse | bold | blink, false};
  if (colour == 0 && background == 0) return {0, 0, true};
  if (colour == 1 && background == 0) return {0, kLookUnderline | bold | blink, false};
  return {0, bold | blink, false};
}

}  // namespace qmx::pc
