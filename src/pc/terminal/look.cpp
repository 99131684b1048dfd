/*
 * Splits a PC text attribute into the colours and styles a host display can show, and maps PC
 * colour numbers to the terminal's.
 */
#include "pc/terminal/look.h"

#include "pc/monolook.h"

namespace qmx::pc {

short hostColour(int pcColour, int hostColours) {
  // The PC numbers blue 1 and red 4; the terminal's ANSI order is the reverse.
  static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (pcColour == 6 && hostColours >= 256) return 130;  // #af5f00
  short colour = kAnsi[pcColour & 7];
  // Bright colours stay 8 above their dark ones: 12 masks to 4, maps to 1 and gives 9.
  return pcColour >= 8 ? static_cast<short>(colour + 8) : colour;
}

CellLook cellLook(uint8_t attribute, Display display) {
  int foreground = attribute & 0x0F;
  auto background = static_cast<short>((attribute >> 4) & 0x07);
  unsigned blink = (attribute & 0x80) ? kLookBlink : 0;
  if (display == Display::Colour16) return {static_cast<short>(foreground), background, blink, false};
  if (display == Display::Colour8) {
    // Attribute 9Eh has foreground 14, so it becomes colour 6 in bold, blinking on background 1.
    unsigned bold = foreground >= 8 ? kLookBold : 0;
    return {static_cast<short>(foreground & 7), background, bold | blink, false};
  }

  const MonoLook mono = monoLook(attribute);
  if (mono.hidden) return {-1, -1, 0, true};
  unsigned styles = (mono.bright ? kLookBold : 0) | (mono.blink ? kLookBlink : 0) |
                    (mono.underline ? kLookUnderline : 0) | (mono.reverse ? kLookReverse : 0);
  // With both colours at -1, ScreenPainter::setLook sends styles but no colour codes.
  return {-1, -1, styles, false};
}

}  // namespace qmx::pc
