/*
 * Steps a 32-bit linear congruential generator whose whole state is one file-local word.
 */
#include "game/random.h"

namespace qmx {

namespace {
uint32_t state = 0;
}

void randomSeed(uint32_t seed) { state = seed; }

int randomDraw() {
  state = state * 22695477u + 1u;
  return static_cast<int>((state >> 16) & 0x7fff);
}

uint32_t randomState() { return state; }

}  // namespace qmx
