// qmx-sim: plays a game of computer players only, headless, and reports how
// it went as one JSON line; optionally writes the saved game it ended with.
//
//   qmx-sim --seed S --fog 0|1 --systems N --holes H --speed V --computers C
//           [--turns T] [--save FILE]
//
// Without --turns the game runs to its end, but at most 32767 game turns: a
// galaxy where nobody can ever attack (as many systems as players) never ends.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "game/savefile_format.h"
#include "pc/headless.h"
#include "selfplay.h"

namespace {

constexpr long kMaxTurns = 32767;

constexpr const char* kUsage =
    "usage: qmx-sim --seed S --fog 0|1 --systems N --holes H --speed V --computers C\n"
    "               [--turns T] [--save FILE]\n"
    "  S 0..65535 (the random state the clock would give), fog 0 or 1, N 2..32,\n"
    "  H 0..8, V 1..4, C 2..6, T 0..32767 (default: to the end, at most 32767)\n";

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr, "qmx-sim: %s\n%s", problem, kUsage);
  std::exit(2);
}

// A whole decimal number within lo..hi, else the usage text.
long number(const char* option, const char* text, long lo, long hi) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < lo || value > hi) {
    const std::string problem = std::string("bad value for ") + option + ": " + text;
    usage(problem.c_str());
  }
  return value;
}

struct Options {
  qmx::selfplay::Settings settings;
  long turns = kMaxTurns;
  const char* save = nullptr;
};

Options parse(int argc, char** argv) {
  Options options;
  unsigned seen = 0;
  struct Numeric {
    const char* name;
    long lo, hi;
  };
  const Numeric numerics[] = {{"--seed", 0, 65535}, {"--fog", 0, 1},       {"--systems", 2, 32},     {"--holes", 0, 8},
                              {"--speed", 1, 4},    {"--computers", 2, 6}, {"--turns", 0, kMaxTurns}};
  constexpr unsigned kRequired = (1u << 6) - 1;  // all but --turns

  for (int a = 1; a < argc; a += 2) {
    const char* option = argv[a];
    if (a + 1 >= argc) usage((std::string("no value for ") + option).c_str());
    const char* value = argv[a + 1];
    if (std::strcmp(option, "--save") == 0) {
      options.save = value;
      continue;
    }
    int k = 0;
    while (k < 7 && std::strcmp(option, numerics[k].name) != 0) ++k;
    if (k == 7) usage((std::string("unknown option ") + option).c_str());
    const long v = number(option, value, numerics[k].lo, numerics[k].hi);
    seen |= 1u << k;
    switch (k) {
      case 0:
        options.settings.seed = static_cast<uint32_t>(v);
        break;
      case 1:
        options.settings.fog = static_cast<int>(v);
        break;
      case 2:
        options.settings.systems = static_cast<int>(v);
        break;
      case 3:
        options.settings.holes = static_cast<int>(v);
        break;
      case 4:
        options.settings.speed = static_cast<int>(v);
        break;
      case 5:
        options.settings.computers = static_cast<int>(v);
        break;
      default:
        options.turns = v;
        break;
    }
  }
  if ((seen & kRequired) != kRequired) usage("missing option");
  return options;
}

bool writeFile(const char* name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  qmx::pc::HeadlessBackend* machine = qmx::pc::installHeadless();
  qmx::selfplay::startGame(*machine, options.settings);

  long played = 0;
  bool ended = false;
  while (played < options.turns && !ended) {
    ended = qmx::selfplay::playGameTurn(*machine) == 2;
    ++played;
  }

  if (options.save != nullptr && !writeFile(options.save, qmx::encodeGame())) {
    std::fprintf(stderr, "qmx-sim: cannot write %s\n", options.save);
    return 1;
  }
  std::printf("{\"turns_played\": %ld, \"ended\": %s, \"winner\": %d, \"fleets\": %d}\n", played,
              ended ? "true" : "false", ended ? qmx::selfplay::soleSurvivor() : 0, qmx::selfplay::fleetsInFlight());
  return 0;
}
