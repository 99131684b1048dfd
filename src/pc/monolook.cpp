#include "pc/monolook.h"

namespace qmx::pc {

MonoLook monoLook(uint8_t attribute) {
  // The monochrome adapter knows black on light grey (reverse), black on
  // black (nothing shown) and blue on black (underlined); every other
  // colour is plain. The intensity bit makes any of them bright.
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  const bool bright = (attribute & 0x08) != 0;
  const bool blink = (attribute & 0x80) != 0;
  if (foreground == 0 && background == 0) return {false, false, false, true, false};
  return {bright, foreground == 1 && background == 0, foreground == 0 && background == 7, false, blink};
}

}  // namespace qmx::pc
