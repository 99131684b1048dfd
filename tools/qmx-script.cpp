// qmx-script: the whole program on the headless machine, driven by a key
// script in steps. After each step it prints the screen the program waits
// on, so that a run in a real terminal with the same clock and the same keys
// can be compared with it cell for cell.
//
//   qmx-script [--clock SECONDS] [--mono] STEP...
//
// A STEP is a key script in the headless machine's notation: "{Enter}8{Enter}",
// "{Alt-X}y". Files are read and written in the current directory. Printed:
//
//   screen N                    N = 0 before the first step, then one per step
//   cursor ROW COLUMN SHOWN     SHOWN is 1 when the cursor can be seen
//   25 lines of text (UTF-8), then 25 lines of attributes (two hex digits a cell)
//
// and at the end "waits" (the program wants more keys) or "exit STATUS"
// followed by what the program wrote to its standard error stream.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/program.h"
#include "pc/headless.h"

namespace {

using qmx::pc::HeadlessBackend;

constexpr const char* kUsage = "usage: qmx-script [--clock SECONDS] [--mono] STEP...\n";

// The headless machine that hands the program the next step of keys when it
// has used up the last one, and prints the screen it is waiting on first.
class SteppedMachine : public HeadlessBackend {
 public:
  SteppedMachine(const qmx::pc::HeadlessOptions& options, std::vector<std::string> steps)
      : HeadlessBackend(options), steps_(std::move(steps)) {}

  uint16_t readKey() override {
    if (scriptLeft() == 0) {
      printScreen();
      if (next_ < steps_.size()) pushKeys(steps_[next_++]);
    }
    return HeadlessBackend::readKey();
  }

 private:
  void printScreen() {
    int row, column, startLine, endLine;
    cursorPos(&row, &column);
    cursorShape(&startLine, &endLine);
    // The BIOS hides the cursor for start line 32 (bit 5), and off the page.
    bool shown = !(startLine & 0x20) && row >= 0 && row < qmx::pc::kVideoRows && column >= 0 &&
                 column < qmx::pc::kVideoCols;
    std::printf("screen %zu\ncursor %d %d %d\n", next_, row, column, shown ? 1 : 0);
    for (const std::string& line : screenLines()) std::printf("%s\n", line.c_str());
    for (const std::string& line : attributeLines()) std::printf("%s\n", line.c_str());
  }

  std::vector<std::string> steps_;
  size_t next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  qmx::pc::HeadlessOptions options;
  std::vector<std::string> steps;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--clock") == 0 && i + 1 < argc) {
      options.clockSeconds = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--mono") == 0) {
      options.monochrome = true;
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
      qmx::pc::installBackend(std::make_unique<SteppedMachine>(options, std::move(steps))));
  const char* const programArgs[] = {"quelmordanix", nullptr};
  try {
    qmx::gameMain(1, programArgs);
  } catch (const qmx::pc::KeyScriptExhausted&) {
    std::printf("waits\n");
    return 0;
  } catch (const qmx::pc::ProgramExit& exit) {
    std::printf("exit %d\n%s", exit.status, machine->stderrText().c_str());
    return 0;
  }
}
