// The speaker's synthesiser: samples made per second, for the end-of-game
// tune (1401 notes of 1 ms, a change of frequency every 48 samples) and for
// the hand-over beep (one steady tone). Reported: "samples/s"; the stream
// needs 48000 a second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pc/sound/synth.h"

namespace {

void fanfare(benchmark::State& state) {
  std::vector<int16_t> out;
  qmx::pc::SpeakerWave wave;
  for (auto _ : state) {
    out.clear();
    for (int hz = 5000; hz >= 200; hz -= 4) wave.tone(hz, 1, &out);
    for (int i = 0; i < 100; ++i) {
      wave.tone(50, 1, &out);
      wave.tone(1000, 1, &out);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["samples/s"] = benchmark::Counter(double(state.iterations()) * 1401 * 48, benchmark::Counter::kIsRate);
}

void beep(benchmark::State& state) {
  std::vector<int16_t> out;
  qmx::pc::SpeakerWave wave;
  for (auto _ : state) {
    out.clear();
    wave.tone(2000, 100, &out);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["samples/s"] = benchmark::Counter(double(state.iterations()) * 4800, benchmark::Counter::kIsRate);
}

BENCHMARK(fanfare)->Unit(benchmark::kMicrosecond);
BENCHMARK(beep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
