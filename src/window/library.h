// The whole text-window library.
#pragma once

#include "window/output.h"
#include "window/screen.h"
#include "window/video.h"
#include "window/vscreen.h"
#include "window/windows.h"

namespace qmx {

// Puts every library global back to program start (the four reset*State
// routines of its parts): frees windows, titles, virtual screens and the
// ownership map; empty stack and changed range, blank (zero) screen image,
// pendingScan 0, cursorDefaultStart -1, videoSegment 0, titledFrameStyle 3.
// The registered shutdown routine stays. For tests.
void resetWindowState();

}  // namespace qmx
