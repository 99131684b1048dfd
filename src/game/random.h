// The game's one random generator. Each draw replaces the 32-bit state s by
// s * 22695477 + 1 and gives bits 16 to 30 of the new state (0..32767). The
// order of draws is part of the rules: generation, combat, revolts and the
// computer player all draw from here.
#pragma once

#include <cstdint>

namespace qmx {

void randomSeed(uint32_t seed);
int randomDraw();        // 0..32767
uint32_t randomState();  // for tests and the self-play tool

}  // namespace qmx
