// From a tone's start in the program to its first sample taken by the audio
// device, through the speaker and SDL's audio queue: after a pause in which
// the stream has run dry (the usual case: a beep after a key), a tone of
// 100 ms is sounded, and SDL's queue is watched until the device's thread
// has taken the tone's first sample. Then the same after the speaker has
// rested (the device closed while the program waited for the player, and
// opened again for the tone). Printed: for each, the median, the ninth
// decile and the largest of the trials, in milliseconds, on a line of its
// own. Run it with SDL_AUDIODRIVER=dummy to hear nothing; the device itself
// adds the block it plays (kDeviceBlock samples).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "pc/sdl/audio.h"

int main() {
  using qmx::pc::Speaker;
  using namespace std::chrono;
  std::unique_ptr<qmx::pc::SoundOutput> opened = qmx::pc::openSdlAudio();
  if (!opened) {
    std::fprintf(stderr, "speaker_latency: no audio device\n");
    return 1;
  }
  qmx::pc::SoundOutput* output = opened.get();
  Speaker speaker(std::move(opened));
  const int64_t toneSamples = qmx::pc::kSampleRate / 10;
  for (bool rested : {false, true}) {
    std::vector<double> trials;
    for (int trial = 0; trial < 40; ++trial) {
      std::this_thread::sleep_for(milliseconds(60 + 7 * (trial % 5)));  // the stream runs dry
      // As if the player had thought for a while.
      if (rested) speaker.rest(Speaker::Clock::now() + milliseconds(Speaker::kRestAfterMs));
      Speaker::Clock::time_point start = Speaker::Clock::now();
      speaker.tone(2000, 100, start);
      int owed = speaker.settle(start);
      while (output->queuedSamples() >= toneSamples) std::this_thread::sleep_for(microseconds(100));
      trials.push_back(duration<double, std::milli>(Speaker::Clock::now() - start).count());
      std::this_thread::sleep_for(milliseconds(owed));
    }
    std::sort(trials.begin(), trials.end());
    std::printf("%.1f %.1f %.1f\n", trials[trials.size() / 2], trials[trials.size() * 9 / 10], trials.back());
  }
}
