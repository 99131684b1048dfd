// Quelmordanix in the player's terminal, or in a window of its own; or there
// the client of a game played at a game server (--join).
//
// Built twice (pc/backends.h): as the terminal program players start
// (quelmordanix), which carries no SDL library and hands --window over to
// the window edition, the same process with the same arguments; and as the
// window edition (quelmordanix-window, with QMX_WINDOW_EDITION), which has
// the window and the terminal.
#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/native/join.h"
#include "game/program.h"
#include "pc/backends.h"
#include "pc/helpers.h"
#include "pc/journal/session.h"
#include "pc/options.h"
#include "pc/terminal/terminal.h"

// What this program carries.
#ifdef QMX_WINDOW_EDITION
#include "pc/window/window.h"
constexpr qmx::pc::NativeProgram kProgram = {
    .installWindow = [](const qmx::pc::HostOptions& options) { qmx::pc::installWindow(options); },
    .terminalSound = qmx::pc::openSdlAudio,
};
#else
constexpr qmx::pc::NativeProgram kProgram = {
    .installWindow = nullptr,
    .terminalSound = qmx::pc::loadSdlAudioModule,
};
#endif

namespace {

// The terminal, or with --window the window (in the window edition).
void installHost(const qmx::pc::HostOptions& options) {
  if (options.window) {
    kProgram.installWindow(options);
  } else {
    qmx::pc::installTerminal(options, kProgram.terminalSound);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const qmx::pc::HostOptions options = qmx::pc::parseOptions(argc, argv);
  if (!options.error.empty()) {
    std::fprintf(stderr, "quelmordanix: %s\nTry 'quelmordanix --help' for more information.\n", options.error.c_str());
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
  if (options.remote >= 0) {
    std::fputs("quelmordanix: --remote is for quelmordanix-remote, which the game server starts\n", stderr);
    return 2;
  }
  if (options.seats) return qmx::client::native::printSeats(options);
  if (options.window && !kProgram.hasWindow()) {
    qmx::pc::startWindowEdition(argv);
    return 1;
  }
  if (options.join) return qmx::client::native::join(options, installHost);
  auto journal = qmx::pc::journal::prepare({options.record, options.replay, options.replaySpeed});
  if (const std::string* problem = std::get_if<std::string>(&journal)) {
    std::fprintf(stderr, "quelmordanix: %s\n", problem->c_str());
    return 1;
  }
  installHost(options);
  const std::vector<std::string> gameArgs =
      qmx::pc::journal::start(std::move(std::get<qmx::pc::journal::Prepared>(journal)), options.gameArgs);
  std::vector<const char*> args;
  for (const std::string& arg : gameArgs) args.push_back(arg.c_str());
  args.push_back(nullptr);
  qmx::gameMain(static_cast<int>(args.size()) - 1, args.data());
}
