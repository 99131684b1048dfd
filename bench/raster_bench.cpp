// The rasteriser: whole 720 x 400 pictures of a busy page (every code in
// every attribute, blinking cells among them, the cursor shown), colour and
// monochrome. Reported: pictures per second ("pictures/s").

#include <benchmark/benchmark.h>

#include <cstdint>

#include "pc/display/raster.h"

namespace {

void wholePictures(benchmark::State& state) {
  uint8_t page[4000];
  for (int cell = 0; cell < 2000; ++cell) {
    page[2 * cell] = static_cast<uint8_t>(cell);
    page[2 * cell + 1] = static_cast<uint8_t>(cell * 7);
  }
  const qmx::pc::Screenshot shot{page, state.range(0) != 0, 12, 40, 6, 7};
  qmx::pc::Picture picture;
  bool phase = true;
  for (auto _ : state) {
    qmx::pc::rasterise(shot, {phase, phase}, &picture);
    benchmark::DoNotOptimize(picture.data());
    phase = !phase;
  }
  state.counters["pictures/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(wholePictures)->ArgName("mono")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
