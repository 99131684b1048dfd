// How long a backend sleeps in one go.
#pragma once

#include <chrono>

namespace qmx::pc {

// Whole milliseconds from now to end, rounded up so that a wait never ends
// early (a tone of 1 ms lasts at least 1 ms); 0 once end has come.
inline int millisecondsUntil(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point end) {
  if (now >= end) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
}

// The sooner of two waits in milliseconds, where below zero means no end.
inline int soonerWait(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

}  // namespace qmx::pc
