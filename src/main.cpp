// Quelmordanix in the player's terminal.
#include <cstdio>
#include <vector>

#include "game/program.h"
#include "pc/options.h"
#include "pc/terminal/terminal.h"

int main(int argc, char** argv) {
  const qmx::pc::HostOptions options = qmx::pc::parseOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "quelmordanix: %s\nTry 'quelmordanix --help' for more information.\n",
                 options.error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(qmx::pc::kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("quelmordanix 1.0");
    return 0;
  }
  if (options.window || !options.record.empty() || !options.replay.empty()) {
    std::fputs("quelmordanix: this option is not available in this build\n", stderr);
    return 2;
  }
  qmx::pc::installTerminal(options);
  std::vector<const char*> args;
  for (const std::string& arg : options.gameArgs) args.push_back(arg.c_str());
  args.push_back(nullptr);
  qmx::gameMain(static_cast<int>(args.size()) - 1, args.data());
}
