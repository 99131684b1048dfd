/*
 * Resets the window library by calling each part's own reset.
 */
#include "window/library.h"

namespace qmx {

void resetWindowState() {
  resetVScreenState();
  resetWindowStackState();
  resetScreenState();
  resetVideoState();
}

}  // namespace qmx
