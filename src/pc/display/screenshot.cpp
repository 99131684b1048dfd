/*
 * Gathers the adapter's video memory, a monochrome flag and the cursor's place and shape into one
 * Screenshot.
 */
#include "pc/display/raster.h"
#include "pc/pc.h"
#include "pc/videobios.h"

namespace qmx::pc {

Screenshot machineScreenshot() {
  const VideoBiosState& adapter = videoAdapter();
  return {videoMemory(),        adapter.mode == kMonoMode, adapter.cursorRow,
          adapter.cursorColumn, adapter.cursorStart,       adapter.cursorEnd};
}

}  // namespace qmx::pc
