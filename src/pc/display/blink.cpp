// The display's frame counter drives both blinks; times are kept in frames
// so that a change time always lands on the frame where the phase changes.
#include <cmath>

#include "pc/display/raster.h"

namespace qmx::pc {

namespace {

constexpr double kFramesPerMs = 70.0 / 1000.0;
constexpr long long kCursorFrames = 8;
constexpr long long kTextFrames = 16;

long long frameAt(double ms) { return static_cast<long long>(std::floor(ms * kFramesPerMs)); }

// The time of the next frame after ms that is a multiple of `frames`.
double nextChangeEvery(long long frames, double ms) {
  const long long next = (frameAt(ms) / frames + 1) * frames;
  double at = static_cast<double>(next) / kFramesPerMs;
  // The division may round to either side of where the frame begins.
  while (frameAt(at) < next) at = std::nextafter(at, INFINITY);
  while (frameAt(std::nextafter(at, 0.0)) >= next) at = std::nextafter(at, 0.0);
  return at;
}

}  // namespace

BlinkPhase blinkPhaseAt(double ms) {
  const long long frame = frameAt(ms);
  return {(frame / kTextFrames) % 2 == 0, (frame / kCursorFrames) % 2 == 0};
}

double nextBlinkChangeAt(double ms) {
  // Every change of the text's phase is also one of the cursor's.
  return nextChangeEvery(kCursorFrames, ms);
}

double nextTextBlinkChangeAt(double ms) { return nextChangeEvery(kTextFrames, ms); }

}  // namespace qmx::pc
