// Quelmordanix in the player's terminal, or in a window of its own; or there
// the client of a game played at a game server (--join).
//
// Built twice: as the window edition (quelmordanix-window, with
// QMX_WINDOW_EDITION), which has the window and the terminal; and as the
// terminal program players start (quelmordanix), which carries no SDL
// library and hands --window over to the window edition, the same process
// with the same arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "client/native/join.h"
#include "game/program.h"
#include "pc/journal/session.h"
#include "pc/options.h"
#include "pc/terminal/terminal.h"
#ifdef QMX_WINDOW_EDITION
#include "pc/window/window.h"
#else
#include "pc/helpers.h"
#endif

namespace {

#ifndef QMX_WINDOW_EDITION
// The window edition in this process's place; returns only when it cannot start.
void runWindowEdition(char** argv) {
  const std::string window = qmx::pc::helperPath("quelmordanix-window");
  if (window.empty()) {
    std::fputs("quelmordanix: the window edition (quelmordanix-window) is not installed\n", stderr);
    return;
  }
  argv[0] = const_cast<char*>(window.c_str());
  execv(window.c_str(), argv);
  std::fprintf(stderr, "quelmordanix: cannot start %s: %s\n", window.c_str(), std::strerror(errno));
}
#endif

// The terminal, or with --window the window (in the window edition).
void installHost(const qmx::pc::HostOptions& options) {
#ifdef QMX_WINDOW_EDITION
  if (options.window) {
    qmx::pc::installWindow(options);
    return;
  }
#endif
  qmx::pc::installTerminal(options);
}

}  // namespace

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
  if (options.seats) return qmx::client::native::printSeats(options);
#ifndef QMX_WINDOW_EDITION
  if (options.window) {
    runWindowEdition(argv);
    return 1;
  }
#endif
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
