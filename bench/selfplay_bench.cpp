// Whole games of six computer players on 32 systems with 8 black holes,
// with fog of war on and off. One iteration is one game, from the new galaxy
// to its end; the seed changes with every game so that the figures are an
// average over many different games.
//
// Reported: the time per whole game (the iteration time), game turns per
// second ("turns/s") and the game turns of an average game ("turns").

#include <benchmark/benchmark.h>

#include <cstdint>

#include "selfplay.h"

namespace {

constexpr int kTurnLimit = 32767;

void wholeGames(benchmark::State& state) {
  qmx::pc::HeadlessBackend* machine = qmx::pc::installHeadless();
  qmx::selfplay::Settings settings;
  settings.fog = static_cast<int>(state.range(0));
  settings.systems = 32;
  settings.holes = 8;
  settings.speed = 2;
  settings.computers = 6;

  int64_t turns = 0;
  uint32_t seed = 0;
  for (auto _ : state) {
    settings.seed = seed++ & 0xffff;
    qmx::selfplay::startGame(*machine, settings);
    for (int turn = 1; turn <= kTurnLimit; ++turn) {
      ++turns;
      if (qmx::selfplay::playGameTurn(*machine) == 2) break;
    }
  }
  const double played = static_cast<double>(turns);
  state.counters["turns/s"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
  state.counters["turns"] = benchmark::Counter(played, benchmark::Counter::kAvgIterations);
  qmx::resetGameState();
}

BENCHMARK(wholeGames)->ArgName("fog")->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
