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

// The frequency the timer gives for a requested one: its clock divided by
// the nearest whole divisor. 0 for a request it cannot make (0 Hz or less).
double timerFrequency(int hz);

// The speaker's wave. It keeps its phase from one call to the next, so that
// tones that follow each other join without a gap or a click.
class SpeakerWave {
 public:
  explicit SpeakerWave(int sampleRate = kSampleRate);

  // Appends hz for ms milliseconds (silence for hz <= 0). The sample count
  // is exact: after any sequence of calls the samples appended in all are
  // the total milliseconds times the rate, rounded once.
  void tone(int hz, int ms, std::vector<int16_t>* out);
  void silence(int ms, std::vector<int16_t>* out);
  // Forgets the phase: the next tone starts afresh, as after a long silence.
  void restart();

 private:
  int rate_;
  long long totalMs_ = 0;       // milliseconds appended so far
  long long totalSamples_ = 0;  // samples appended so far
  double phase_ = 0;            // where the wave is, in periods
};

}  // namespace qmx::pc
