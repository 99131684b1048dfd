// What the tests measure in a stream of samples: where the wave crosses 0,
// and from that its frequency.
#pragma once

#include <cstdint>
#include <vector>

namespace qmx::pc::testing {

// The times, in samples, where the wave changes sign, each placed between
// the two samples by straight-line interpolation. Zeros inside a tone (an
// edge in the very middle of a sample) count as one crossing; a run of
// zeros longer than two samples is silence and crosses nothing.
inline std::vector<double> crossings(const std::vector<int16_t>& samples, size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<double> found;
  if (to > samples.size()) to = samples.size();
  size_t last = SIZE_MAX;  // the last sample that was not 0
  for (size_t i = from; i < to; ++i) {
    if (samples[i] == 0) continue;
    if (last != SIZE_MAX && i - last <= 2 && (samples[i] > 0) != (samples[last] > 0)) {
      double a = samples[last], b = samples[i];
      found.push_back(static_cast<double>(last) + static_cast<double>(i - last) * a / (a - b));
    }
    last = i;
  }
  return found;
}

// The frequency of a steady tone, from its first and last crossings.
inline double measuredHz(const std::vector<int16_t>& samples, int rate, size_t from = 0, size_t to = SIZE_MAX) {
  std::vector<double> at = crossings(samples, from, to);
  if (at.size() < 3) return 0;
  double halfPeriods = static_cast<double>(at.size() - 1);
  return halfPeriods / 2 / ((at.back() - at.front()) / rate);
}

}  // namespace qmx::pc::testing
