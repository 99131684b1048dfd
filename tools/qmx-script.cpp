// qmx-script: the whole program on the headless machine, driven by a key
// script in steps. After each step it prints the screen the program waits
// on, so that a run in a real terminal with the same clock and the same keys
// can be compared with it cell for cell.
//
//   qmx-script [--clock SECONDS] [--mono] [--png DIR] [--tones] [--as-window | --as-browser]
//              [--load NAME] STEP...
//
// A STEP is a key script in the headless machine's notation: "{Enter}8{Enter}",
// "{Alt-X}y". Files are read and written in the current directory. Printed:
//
//   the screen as screendump.h prints it: N = 0 before the first step, then
//   one per step
//
// and at the end "waits" (the program wants more keys) or "exit STATUS"
// followed by what the program wrote to its standard error stream.
//
// --png DIR also draws each screen as the VGA shows it, in DIR/screen-N.png
// (blinking text and cursor shown) and DIR/screen-N-hidden.png (both hidden
// in the other phase of the blink): 720 x 400 RGB, as the window and the
// browser page draw it.
// --tones also prints the tones of each step, after the screen the step led
// to and, for a step that ends the program, before "exit": one line
//
//   tone HZ MS START            START = ms of tones and delays before it
//
// per tone, in the order sounded; a step without tones prints none.
// --as-window makes the machine a host like the window: no command
// interpreter of its own (the OS shell runs the built-in one).
// --as-browser makes the machine a host like the browser page: as the
// window, and an end without warning (the game keeps its hang-up save at
// every human turn).
// --load NAME names a saved game on the program's command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/program.h"
#include "pc/display/raster.h"
#include "pc/headless.h"
#include "pc/png/pngfile.h"
#include "screendump.h"

namespace {

using qmx::pc::HeadlessBackend;

constexpr const char* kUsage =
    "usage: qmx-script [--clock SECONDS] [--mono] [--png DIR] [--tones] [--as-window | --as-browser] [--load NAME] "
    "STEP...\n";

// What is printed and drawn besides the screens' text.
struct Extras {
  std::string pngDirectory;  // empty: no pictures
  bool tones = false;
};

// A tone and when it began on the machine's virtual clock.
struct TimedTone {
  int hz;
  int ms;
  long long start;
};

// The headless machine that hands the program the next step of keys when it
// has used up the last one, and prints the screen it is waiting on first.
class SteppedMachine : public HeadlessBackend {
 public:
  SteppedMachine(const qmx::pc::HeadlessOptions& options, std::vector<std::string> steps, Extras extras)
      : HeadlessBackend(options), steps_(std::move(steps)), extras_(std::move(extras)) {}

  uint16_t readKey() override {
    if (scriptLeft() == 0) {
      printScreen();
      if (next_ < steps_.size()) pushKeys(steps_[next_++]);
    }
    return HeadlessBackend::readKey();
  }

  void tone(int hz, int ms) override {
    tones_.push_back({hz, ms, elapsedMs()});
    HeadlessBackend::tone(hz, ms);
  }

  // Prints the tones sounded since the last call, with --tones.
  void printTones() {
    if (extras_.tones) {
      for (const TimedTone& t : tones_) std::printf("tone %d %d %lld\n", t.hz, t.ms, t.start);
    }
    tones_.clear();
  }

 private:
  void printScreen() {
    std::fputs(qmx::tools::screenDump(*this, next_).c_str(), stdout);
    printTones();
    if (!extras_.pngDirectory.empty()) drawScreen();
  }

  void drawScreen() {
    const qmx::pc::Screenshot shot = qmx::pc::machineScreenshot();
    const std::string base = extras_.pngDirectory + "/screen-" + std::to_string(next_);
    qmx::pc::RgbImage image{qmx::pc::kPictureWidth, qmx::pc::kPictureHeight, {}};
    qmx::pc::rasterise(shot, {true, true}, &image.pixels);
    std::string error = qmx::pc::writePng(base + ".png", image);
    if (error.empty()) {
      qmx::pc::rasterise(shot, {false, false}, &image.pixels);
      error = qmx::pc::writePng(base + "-hidden.png", image);
    }
    if (!error.empty()) {
      std::fprintf(stderr, "qmx-script: %s\n", error.c_str());
      std::exit(1);
    }
  }

  std::vector<std::string> steps_;
  Extras extras_;
  size_t next_ = 0;
  std::vector<TimedTone> tones_;
};

}  // namespace

int main(int argc, char** argv) {
  qmx::pc::HeadlessOptions options;
  Extras extras;
  std::vector<std::string> steps;
  std::vector<const char*> programArgs = {"quelmordanix"};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--clock") == 0 && i + 1 < argc) {
      options.clockSeconds = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--mono") == 0) {
      options.monochrome = true;
    } else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      extras.pngDirectory = argv[++i];
    } else if (std::strcmp(argv[i], "--tones") == 0) {
      extras.tones = true;
    } else if (std::strcmp(argv[i], "--as-window") == 0) {
      options.commandInterpreter = false;
    } else if (std::strcmp(argv[i], "--as-browser") == 0) {
      options.commandInterpreter = false;
      options.endsWithoutWarning = true;
    } else if (std::strcmp(argv[i], "--load") == 0 && i + 1 < argc && programArgs.size() == 1) {
      programArgs.push_back(argv[++i]);
    } else if (argv[i][0] == '-' && argv[i][1] == '-') {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      steps.emplace_back(argv[i]);
    }
  }
  // A step that the key script notation refuses is found before the run.
  for (const std::string& step : steps) {
    try {
      HeadlessBackend(options).pushKeys(step);
    } catch (const std::invalid_argument& error) {
      std::fprintf(stderr, "qmx-script: %s\n", error.what());
      return 2;
    }
  }

  auto* machine = static_cast<SteppedMachine*>(
      qmx::pc::installBackend(std::make_unique<SteppedMachine>(options, std::move(steps), std::move(extras))));
  const int programArgCount = static_cast<int>(programArgs.size());
  programArgs.push_back(nullptr);
  try {
    qmx::gameMain(programArgCount, programArgs.data());
  } catch (const qmx::pc::KeyScriptExhausted&) {
    std::printf("waits\n");
    return 0;
  } catch (const qmx::pc::ProgramExit& exit) {
    machine->printTones();
    std::printf("exit %d\n%s", exit.status, machine->stderrText().c_str());
    return 0;
  }
}
