// The speaker as every host that plays sound schedules it: the program's
// tones and delays, given with the host's clock, become one stream of
// samples for the host's audio output, each tone placed where the program's
// own timing puts it.
//
// Program time. A tone or a delay takes its duration before the program
// goes on, but the program does not have to sleep through each one as it
// comes: a backend may let it run on and sleep what it owes in one go
// before anything the player can notice (the next screen change, key check,
// clock read). So the program's time runs ahead of the host's clock by what
// it owes: a tone starts when the program's previous tones and delays end,
// or now if they have ended already. Tones that are consecutive in program
// time (the program did not wait in between) are placed back to back in the
// stream, the wave's phase kept: the end-of-game sweep of 1401 notes of
// 1 ms, made in a burst, plays as one sweep. A delay, or a real wait between
// two tones that are close, becomes silence of its length (in whole
// milliseconds). When the output has run dry (everything played), the next
// tone starts afresh after a short lead of silence: the time the host needs
// to hand over the next samples of a burst before the stream would run dry.
// From a tone's start in the program to its first sample leaving the
// output: the lead, plus what the output itself buffers. The samples of a
// burst go to the output in one piece when the host settles; a tone that
// starts the stream, or finds the output close to running dry, goes at once.
//
// How a backend uses it:
//
//   Speaker speaker(openSdlAudio());            // or null: timing only, silent
//   void tone(int hz, int ms) override { speaker.tone(hz, ms, Speaker::Clock::now()); }
//   void delay(int ms) override { speaker.delay(ms, Speaker::Clock::now()); }
//   // Before anything the player can notice, and before any wait:
//   while (int left = speaker.settle(Speaker::Clock::now())) sleepWithoutSpinning(left);
//
// Any output fits that can say how much it still has to play and append
// samples after it: SDL's audio queue, a ring buffer read by an audio
// callback, or Web Audio buffers scheduled one after another (queued: the
// end of the last one scheduled minus the context's current time; play:
// a buffer started at the later of that end and now).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "pc/sound/synth.h"

namespace qmx::pc {

// Where the speaker's samples go: a stream at kSampleRate, signed 16-bit,
// mono, played by the host at its own pace.
class SoundOutput {
 public:
  virtual ~SoundOutput() = default;
  // How many of the samples given to play() have not been played yet; 0
  // once the output has run dry. May count a little less than what the
  // listener has still to hear (a block the device took already).
  virtual int64_t queuedSamples() = 0;
  // Plays count samples right after those still queued, or as soon as it
  // can when none are.
  virtual void play(const int16_t* samples, size_t count) = 0;
  // Nothing is queued and nothing will be for a while: the output may let
  // its device go, so that no audio thread wakes while the program waits
  // for the player. The next play() takes the device again.
  virtual void rest() {}
};

class Speaker {
 public:
  using Clock = std::chrono::steady_clock;

  // Silence before a tone that starts a fresh stream.
  static constexpr int kLeadMs = 10;

  // Plays through output; with none, the speaker only keeps the program's
  // time. The host chooses a lead longer than the blocks its output takes
  // from the stream at a time, plus its own waking-up delays.
  explicit Speaker(std::unique_ptr<SoundOutput> output = nullptr, int leadMs = kLeadMs);

  // True when tones are heard (an output was given).
  bool audible() const { return output_ != nullptr; }

  // The program sounds hz (silence for hz <= 0) for ms milliseconds, at the
  // host's time now; it goes on once the tone has ended (see settle).
  void tone(int hz, int ms, Clock::time_point now);
  // The program waits ms milliseconds.
  void delay(int ms, Clock::time_point now);

  // The program is about to let time pass: the samples not yet given to
  // the output go to it, and the answer is how many milliseconds the
  // program must still wait for its tones and delays to end (rounded up;
  // 0 once they have). A host calls it before every wait and before
  // anything the player can notice, and sleeps the answer, then calls again
  // until it is 0.
  int settle(Clock::time_point now);

  // The program waits for the player. Once the speaker has been silent for
  // kRestAfterMs, its output rests (see SoundOutput::rest) until the next
  // tone. The answer is how many milliseconds the host may wait before it
  // asks again, or -1 when it need not ask (resting, or no output).
  int rest(Clock::time_point now);
  static constexpr int kRestAfterMs = 2000;

 private:
  // Gives the output the samples made so far.
  void handOver();

  std::unique_ptr<SoundOutput> output_;
  Clock::duration lead_;
  int64_t leadSamples_;
  SpeakerWave wave_;
  std::vector<int16_t> made_;     // samples not yet given to the output
  Clock::time_point programEnd_;  // when the program's tones and delays so far end
  Clock::time_point streamEnd_;   // the program time the end of the stream (made_ included) stands for
  bool resting_ = false;          // the output rests until the next tone
};

}  // namespace qmx::pc
