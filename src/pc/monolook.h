// How a monochrome display shows a text attribute. The picture and the
// terminal both show the monochrome adapter through this one mapping.
#pragma once

#include <cstdint>

namespace qmx::pc {

struct MonoLook {
  bool bright;  // the intensity bit
  bool underline;
  bool reverse;  // dark on light
  bool hidden;   // nothing shown but the black background
  bool blink;
};

MonoLook monoLook(uint8_t attribute);

}  // namespace qmx::pc
