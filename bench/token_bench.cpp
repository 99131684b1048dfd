// What the server spends on a token that opens nothing: checked against the
// hashes of a game that exists (a wrong token), and against none (a game
// that does not exist). The two must cost alike, so that nobody learns from
// the time of an answer whether a game exists. Reported: the time of one
// check.

#include <benchmark/benchmark.h>

#include <string>

#include "server/tokens.h"

namespace {

const std::string kWrong = "0123456789abcdef0123456789abcdef";

void wrongToken(benchmark::State& state) {
  qmx::server::TokenHashes game{
      qmx::server::hashOf(qmx::server::newToken()), {}, qmx::server::hashOf(qmx::server::newToken())};
  for (std::string& hash : game.invitations) hash = qmx::server::hashOf(qmx::server::newToken());
  for (auto _ : state) benchmark::DoNotOptimize(qmx::server::matchToken(kWrong, game));
}

void missingGame(benchmark::State& state) {
  for (auto _ : state) qmx::server::matchNoGame(kWrong);
}

}  // namespace

BENCHMARK(wrongToken);
BENCHMARK(missingGame);
BENCHMARK_MAIN();
