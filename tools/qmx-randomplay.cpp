// qmx-randomplay: plays the whole program on the headless machine with
// random keys, seed after seed, and prints what happened: runs, keys, game
// turns, how the runs ended, and every finding with its seed and last keys.
//
//   qmx-randomplay [--first S] [--seeds N] [--keys K] [--quiet-turns T] [--dir D]
//                  [--journals J] [--list]
//
// Seeds S .. S + N - 1 (default 0, 100), K keys per run (default 5000), Ctrl-C
// pressed after T game turns without a key read (default 300), runs made in
// directories under D (default: a new one in the temporary directory), each
// run recorded into the journal J/seed-S.qmj when J is given; --list prints a
// line for every run.
// Exit status 1 when anything was found.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "randomplay.h"

namespace {

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr,
               "qmx-randomplay: %s\n"
               "usage: qmx-randomplay [--first S] [--seeds N] [--keys K] [--quiet-turns T] [--dir D]\n"
               "                      [--journals J] [--list]\n",
               problem);
  std::exit(2);
}

long number(const char* option, const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) usage((std::string("bad value for ") + option).c_str());
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  namespace rp = qmx::randomplay;
  long first = 0;
  long seeds = 100;
  rp::Limits limits;
  limits.keys = 5000;
  std::filesystem::path dir;
  std::filesystem::path journals;
  bool list = false;
  for (int a = 1; a < argc; a += 2) {
    if (std::strcmp(argv[a], "--list") == 0) {
      list = true;
      --a;
      continue;
    }
    if (a + 1 >= argc) usage((std::string("no value for ") + argv[a]).c_str());
    const char* option = argv[a];
    const char* value = argv[a + 1];
    if (std::strcmp(option, "--first") == 0) {
      first = number(option, value);
    } else if (std::strcmp(option, "--seeds") == 0) {
      seeds = number(option, value);
    } else if (std::strcmp(option, "--keys") == 0) {
      limits.keys = number(option, value);
    } else if (std::strcmp(option, "--quiet-turns") == 0) {
      limits.quietTurns = number(option, value);
    } else if (std::strcmp(option, "--dir") == 0) {
      dir = value;
    } else if (std::strcmp(option, "--journals") == 0) {
      // Absolute: every run works in a directory of its own.
      journals = std::filesystem::absolute(value);
      std::filesystem::create_directories(journals);
    } else {
      usage((std::string("unknown option ") + option).c_str());
    }
  }
  const bool ownDir = dir.empty();
  if (ownDir) dir = std::filesystem::temp_directory_path() / ("qmx-randomplay-" + std::to_string(first));
  std::filesystem::create_directories(dir);

  long keys = 0, turns = 0, breaks = 0, fogRuns = 0, computerOnly = 0, loaded = 0, findings = 0;
  long outcomes[6] = {};
  for (long seed = first; seed < first + seeds; ++seed) {
    rp::Plan plan = rp::planFor(static_cast<uint32_t>(seed));
    if (!journals.empty()) plan.journal = (journals / ("seed-" + std::to_string(seed) + ".qmj")).string();
    const rp::Run run = rp::playOnce(dir, plan, limits);
    keys += run.keys;
    turns += run.gameTurns;
    breaks += run.breaks;
    const rp::Setup& setup = run.plan.setup;
    fogRuns += setup.fog;
    computerOnly += setup.humans == 0 && setup.computers >= 2 && !run.plan.loadAtStart;
    loaded += run.plan.loadAtStart;
    ++outcomes[static_cast<int>(run.outcome)];
    if (list) {
      std::printf("seed %u: %s after %ld keys, %ld game turns (fog %d, %d systems, %d humans, %d computers%s)\n",
                  run.plan.seed, rp::outcomeName(run.outcome), run.keys, run.gameTurns, setup.fog, setup.systems,
                  setup.humans, setup.computers, run.plan.loadAtStart ? ", loaded" : "");
    }
    if (rp::isFinding(run.outcome)) {
      ++findings;
      std::printf("FINDING seed %u after %ld keys: %s: %s\nlast keys: %s\n\n", run.plan.seed, run.keys,
                  rp::outcomeName(run.outcome), run.detail.c_str(), rp::keyTrail(run).c_str());
      std::fflush(stdout);
    }
  }
  if (ownDir) std::filesystem::remove_all(dir);

  std::printf("seeds %ld..%ld: %ld runs, %ld keys, %ld game turns, %ld Ctrl-C presses\n", first, first + seeds - 1,
              seeds, keys, turns, breaks);
  std::printf("setups: %ld with fog of war, %ld of computers only, %ld loaded at start\n", fogRuns, computerOnly,
              loaded);
  std::printf("ended:");
  for (int o = 0; o < 6; ++o) std::printf(" %s %ld;", rp::outcomeName(static_cast<rp::Outcome>(o)), outcomes[o]);
  std::printf("\nfindings: %ld\n", findings);
  return findings == 0 ? 0 : 1;
}
