// Quelmordanix in the player's terminal.
#include <cstdio>
#include <cstring>

#include "game/program.h"
#include "pc/terminal/terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: quelmordanix [SAVED-GAME]\n"
    "A turn-based space-conquest game for two to six players, human or computer.\n"
    "\n"
    "  SAVED-GAME   a game saved earlier (the extension .QMX is added when the\n"
    "               name has none); without it the game asks for its settings\n"
    "  --help       show this text and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "See quelmordanix(6) for the keys, files and environment.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("quelmordanix 1.0");
    return 0;
  }
  qmx::pc::installTerminal();
  qmx::gameMain(argc, argv);
}
