// The PC speaker as sound: the program's tones turned into samples of a
// square wave at the frequencies the PC's timer can make, each for exactly
// its duration. Host-independent: the window, the terminal and the browser
// page play what it makes, and the tests read it.
#pragma once

#include <cstdint>
#include <vector>

namespace qmx::pc {

constexpr int kSampleRate = 48000;
constexpr int kTimerClockHz = 1193182;
// The height of the wave, about a sixth of full scale: a square wave is as
// loud as its peak, and at full scale it would drown everything else the
// player listens to.
constexpr int kSpeakerAmplitude = 5000;

// The timer's divisor for a requested frequency: the nearest whole one, from
// 1 to 65536 (the timer's count of 0). 0 for a request of 0 Hz or less.
int timerDivisor(int hz);
// The frequency the timer gives for a requested one: its clock divided by
// the divisor. 0 for a request it cannot make (0 Hz or less).
double timerFrequency(int hz);

// The speaker's wave. It keeps its phase from one tone to the next, so that
// tones that follow each other join without a gap or a click; after a
// silence the next tone starts afresh, at the start of its high half, as the
// timer does when the speaker is switched on again.
//
// Each sample is the mean of the ideal square wave over the sample's own
// span of time (the exact area under it), so that an edge that falls inside
// a sample gives a value in between. This takes most of the harshness out of
// high tones (the harmonics above half the sample rate fold back less), and
// needs nothing from the tone that follows: the samples of a tone are final
// as soon as it is made.
class SpeakerWave {
 public:
  explicit SpeakerWave(int sampleRate = kSampleRate);

  // Appends hz for ms milliseconds (silence for hz <= 0). The sample count
  // is exact: after any sequence of calls the samples appended in all are
  // the total milliseconds times the rate, rounded once.
  void tone(int hz, int ms, std::vector<int16_t>* out);
  void silence(int ms, std::vector<int16_t>* out);

 private:
  // Counts ms more milliseconds; answers how many samples they take.
  int64_t advance(int ms);

  int rate_;
  int64_t totalMs_ = 0;       // milliseconds appended so far
  int64_t totalSamples_ = 0;  // samples appended so far
  // Time is counted in units of 1 / (2 * kTimerClockHz * rate) seconds, so
  // that a sample (2 * kTimerClockHz units), a timer tick (2 * rate units)
  // and half a period are all whole numbers.
  int64_t phase_ = 0;   // where the wave is within its period
  int64_t period_ = 0;  // the period of the last tone; 0 after a silence
};

}  // namespace qmx::pc
