#include "pc/sound/synth.h"

#include <algorithm>
#include <cmath>

namespace qmx::pc {

int timerDivisor(int hz) {
  if (hz <= 0) return 0;
  long divisor = std::lround(static_cast<double>(kTimerClockHz) / hz);
  return static_cast<int>(std::clamp(divisor, 1L, 65536L));
}

double timerFrequency(int hz) {
  int divisor = timerDivisor(hz);
  return divisor == 0 ? 0 : static_cast<double>(kTimerClockHz) / divisor;
}

SpeakerWave::SpeakerWave(int sampleRate) : rate_(sampleRate) {}

int64_t SpeakerWave::advance(int ms) {
  if (ms <= 0) return 0;
  totalMs_ += ms;
  int64_t total = (totalMs_ * rate_ + 500) / 1000;
  int64_t count = total - totalSamples_;
  totalSamples_ = total;
  return count;
}

void SpeakerWave::silence(int ms, std::vector<int16_t>* out) {
  if (ms <= 0) return;
  out->insert(out->end(), static_cast<size_t>(advance(ms)), 0);
  period_ = 0;
}

void SpeakerWave::tone(int hz, int ms, std::vector<int16_t>* out) {
  if (hz <= 0) {
    silence(ms, out);
    return;
  }
  int64_t count = advance(ms);
  if (count == 0) return;
  const int64_t period = 2LL * timerDivisor(hz) * rate_;
  const int64_t half = period / 2;
  const int64_t step = 2LL * kTimerClockHz;
  // A tone that follows another goes on from the same point of its period,
  // so that a change of frequency makes no edge of its own.
  if (period_ == 0) {
    phase_ = 0;
  } else if (period != period_) {
    phase_ =
        std::llround(static_cast<double>(phase_) / static_cast<double>(period_) * static_cast<double>(period)) % period;
  }
  period_ = period;
  // The time the wave is high in [0, x).
  auto highUntil = [period, half](int64_t x) { return x / period * half + std::min(x % period, half); };
  const size_t first = out->size();
  out->resize(first + static_cast<size_t>(count));
  for (int16_t* sample = out->data() + first; sample != out->data() + out->size(); ++sample) {
    // (high - low) / span of the sample, times the amplitude, rounded half away from 0
    int64_t high = highUntil(phase_ + step) - highUntil(phase_);
    int64_t scaled = kSpeakerAmplitude * (2 * high - step);
    int64_t value = scaled >= 0 ? (scaled + step / 2) / step : -((-scaled + step / 2) / step);
    *sample = static_cast<int16_t>(value);
    phase_ = (phase_ + step) % period;
  }
}

}  // namespace qmx::pc
