#include "pc/display/raster.h"
#include "pc/pc.h"

namespace qmx::pc {

namespace {

// The video mode of the monochrome adapter.
constexpr int kMonochromeMode = 7;

}  // namespace

Screenshot machineScreenshot() {
  Screenshot shot{videoMemory(), false, 0, 0, 0, 0};
  int mode = 0;
  biosGetMode(&mode, nullptr, nullptr);
  shot.monochrome = mode == kMonochromeMode;
  biosGetCursor(&shot.cursorRow, &shot.cursorColumn, &shot.cursorStart, &shot.cursorEnd);
  return shot;
}

}  // namespace qmx::pc
