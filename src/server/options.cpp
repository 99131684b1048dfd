#include "server/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "server/tokens.h"

namespace qmx::server {

const char* const kUsage =
    "Usage: quelmordanix-server [OPTION]...\n"
    "Runs games of Quelmordanix for players who join them over the network,\n"
    "from a web browser or with quelmordanix --join LINK.\n"
    "\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080; port 0\n"
    "                       takes a free one)\n"
    "  --data DIR           the games' folder (default ./quelmordanix-server)\n"
    "  --web DIR            the browser edition's files (build/web)\n"
    "  --game-program PATH  the game program (default quelmordanix-remote\n"
    "                       beside the server)\n"
    "  --id-prefix HEX      every game made here has a number beginning with\n"
    "                       these digits (1 to 4), for a proxy in front of\n"
    "                       several servers (docs/SERVING.md)\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "See quelmordanix-server(6) for the games' files and the log.\n";

namespace {

// "ADDR:PORT", the address in brackets when it is IPv6.
bool parseListen(const std::string& text, Options* options) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string port = text.substr(colon + 1);
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(port.c_str(), &end, 10);
  if (port.empty() || errno != 0 || *end != '\0' || value < 0 || value > 65535 || host.empty()) return false;
  options->host = host;
  options->port = static_cast<unsigned short>(value);
  return true;
}

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  auto fail = [&options](const std::string& why) {
    if (options.error.empty()) options.error = why;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // An option with a value: "--name VALUE" or "--name=VALUE".
    auto value = [&](const char* name) -> const char* {
      const size_t length = std::strlen(name);
      if (std::strncmp(arg, name, length) != 0) return nullptr;
      if (arg[length] == '=') return arg + length + 1;
      if (arg[length] != '\0') return nullptr;
      if (i + 1 >= argc) {
        fail(std::string("option ") + name + " needs a value");
        return "";
      }
      return argv[++i];
    };
    const char* given = nullptr;
    if (std::strcmp(arg, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
    } else if ((given = value("--listen"))) {
      if (!parseListen(given, &options)) fail("--listen wants ADDRESS:PORT, as 127.0.0.1:8080");
    } else if ((given = value("--data"))) {
      options.data = given;
      if (options.data.empty()) fail("--data wants a folder");
    } else if ((given = value("--web"))) {
      options.web = given;
      if (options.web.empty()) fail("--web wants a folder");
    } else if ((given = value("--game-program"))) {
      options.program = given;
      if (options.program.empty()) fail("--game-program wants a program");
    } else if ((given = value("--id-prefix"))) {
      options.idPrefix = given;
      if (!isIdPrefix(options.idPrefix)) fail("--id-prefix wants 1 to 4 hex digits in lower case, as 3f");
    } else {
      fail(std::string("unknown option ") + arg);
    }
  }
  return options;
}

}  // namespace qmx::server
