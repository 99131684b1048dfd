/*
 * Turns the command line into an Options value that starts from the defaults, so an option not
 * given keeps its initialiser. One pass goes from left to right, matches each option by name and
 * hands its value to a small parser or a range check; a repeated option overwrites the earlier
 * one. Nothing is printed and the program is not ended here: trouble is left as text in the error
 * field, and parsing goes on. The caller must look at that field before the others, as main does,
 * since a failed run still returns whatever was set.
 */
#include "server/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "net/link.h"
#include "pc/options.h"
#include "server/tokens.h"

namespace qmx::server {

// Written out as it stands with fputs, so a percent sign would need no doubling. The defaults
// named in the text are typed by hand and have to be changed together with the initialisers in
// Options and Limits.
const char* const kUsage =
    "Usage: quelmordanix-server [OPTION]...\n"
    "Runs games of Quelmordanix for players who join them over the network,\n"
    "from a web browser or with quelmordanix --join LINK.\n"
    "\n"
    "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080; port 0\n"
    "                       takes a free one)\n"
    "  --data DIR           the games' folder (default ./quelmordanix-server)\n"
    "  --web DIR            the browser edition's files (build/web; default the\n"
    "                       installed ones, if any)\n"
    "  --game-program PATH  the game program (default quelmordanix-remote\n"
    "                       beside the server)\n"
    "  --tls-cert FILE      serve HTTPS and WSS with this certificate chain (PEM)\n"
    "  --tls-key FILE       and this private key (PEM)\n"
    "  --public-url URL     the start of the links the server gives, as players\n"
    "                       reach it (https://games.example.org); default: the\n"
    "                       address each request names\n"
    "  --log FILE           write the log to FILE, opened again on SIGHUP\n"
    "                       (default: standard error)\n"
    "  --spectators N       at most N spectators watch a game (default 32;\n"
    "                       0: no game may be watched)\n"
    "  --park-after SECONDS a game nobody has been connected to for this long\n"
    "                       is parked: its program ends until someone comes\n"
    "                       back (default 600; 0: at once)\n"
    "\n"
    "Limits (0: none, where it says so; sizes take a K or M after them):\n"
    "  --max-frame BYTES    a player's WebSocket message (default 1K; the\n"
    "                       largest frame a client sends is 35 bytes)\n"
    "  --max-request BYTES  an HTTP request, its head and body (default 8K)\n"
    "  --max-keys-per-second N\n"
    "                       keys of one seat; more are dropped (default 30,\n"
    "                       a key held down repeating at its fastest; 0: none)\n"
    "  --max-connections-per-address N\n"
    "                       open connections from one address (default 32;\n"
    "                       0: none, behind a proxy that limits them)\n"
    "  --max-games N        games not over on the server, parked ones too\n"
    "                       (default 100; 0: none)\n"
    "  --max-game-files N   files in a game's folder (default 64; 0: none)\n"
    "  --max-game-bytes BYTES\n"
    "                       bytes in a game's folder (default 4M; 0: none)\n"
    "  --send-timeout SECONDS\n"
    "                       how long a player's connection may take to read\n"
    "                       one message before it is closed (default 60)\n"
    "\n"
    "  --help               show this text and exit\n"
    "  --version            show the version and exit\n"
    "\n"
    "See quelmordanix-server(6) for the games' files, the log and the signals.\n";

namespace {

// "ADDR:PORT", the address in brackets when it is IPv6.
bool parseListen(const std::string& text, Options* options) {
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // "[::1]:8080" splits into "[::1]" and "8080".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string host = text.substr(0, colon);
  // Two different brackets mean at least two characters, so size() - 2 cannot wrap around. "[]"
  // becomes empty here and is refused with the port's checks.
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string port = text.substr(colon + 1);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would refuse a
  // good port.
  errno = 0;
  const long value = std::strtol(port.c_str(), &end, 10);
  // An empty port needs its own test: strtol gives 0 for it with the end at the terminator, which
  // would pass for port 0, a free one. Options is written only after this line, so a refused text
  // leaves host and port as they were.
  if (port.empty() || errno != 0 || *end != '\0' || value < 0 || value > 65535 || host.empty()) return false;
  options->host = host;
  options->port = static_cast<unsigned short>(value);
  return true;
}

// "http(s)://HOST[:PORT]" and nothing after but a slash, as the start of a
// link the clients take; without the slash.
bool parsePublicUrl(std::string text, std::string* out) {
  if (!text.empty() && text.back() == '/') text.pop_back();
  // The text is tried as the start of a real link, with a path put after it, so the server takes
  // only what the link parser can read back. The caller's string is untouched when it cannot.
  if (!net::parseLink(text + "/new")) return false;
  *out = text;
  return true;
}

}  // namespace

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  auto fail = [&options](const std::string& why) {
    // The first error wins. optionValue is given the same string to write to, so a message it
    // leaves there is not replaced by a later, vaguer one such as "unknown option".
    if (options.error.empty()) options.error = why;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // The index goes by address so that the helper can step over a value that stands in an
    // argument of its own; the loop then goes on after it.
    auto value = [&](const char* name) { return pc::optionValue(argc, argv, &i, name, &options.error); };
    // A file or folder name that must not be empty.
    auto name = [&](const char* given, const char* option, const char* what, std::string* out) {
      *out = given;
      // Empty is refused because Options uses an empty string for "not given": an empty --log
      // would otherwise quietly mean standard error.
      if (out->empty()) fail(std::string(option) + " wants " + what);
    };
    Limits& limits = options.limits;
    const char* given = nullptr;
    if (std::strcmp(arg, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
    } else if ((given = value("--listen"))) {
      if (!parseListen(given, &options)) fail("--listen wants ADDRESS:PORT, as 127.0.0.1:8080");
    } else if ((given = value("--data"))) {
      name(given, "--data", "a folder", &options.data);
    } else if ((given = value("--web"))) {
      name(given, "--web", "a folder", &options.web);
    } else if ((given = value("--game-program"))) {
      name(given, "--game-program", "a program", &options.program);
    } else if ((given = value("--log"))) {
      name(given, "--log", "a file name", &options.log);
    } else if ((given = value("--tls-cert"))) {
      name(given, "--tls-cert", "a file name", &options.tlsCert);
    } else if ((given = value("--tls-key"))) {
      name(given, "--tls-key", "a file name", &options.tlsKey);
    } else if ((given = value("--public-url"))) {
      if (!parsePublicUrl(given, &options.publicUrl)) fail("--public-url wants http(s)://HOST[:PORT], and no path");
    } else if ((given = value("--max-frame"))) {
      // The largest client frame, a join, must pass.
      if (!pc::parseNumber<size_t>(given, true, 64, &limits.frameBytes)) fail("--max-frame wants a size, 64 or more");
    } else if ((given = value("--max-request"))) {
      // The flag set to true goes with the sizes, which may end in K or M: 8K is 8192, the
      // default. The number after it is the least that is taken.
      if (!pc::parseNumber<size_t>(given, true, 1024, &limits.requestBytes)) {
        fail("--max-request wants a size, 1K or more");
      }
    } else if ((given = value("--max-keys-per-second"))) {
      // 0 has to pass, since KeyRate::take reads it as no limit.
      if (!pc::parseNumber<unsigned>(given, false, 0, &limits.keysPerSecond)) {
        fail("--max-keys-per-second wants a whole number");
      }
    } else if ((given = value("--max-connections-per-address"))) {
      if (!pc::parseNumber<unsigned>(given, false, 0, &limits.connectionsPerAddress)) {
        fail("--max-connections-per-address wants a whole number");
      }
    } else if ((given = value("--max-games"))) {
      if (!pc::parseNumber<unsigned>(given, false, 0, &limits.games)) fail("--max-games wants a whole number");
    } else if ((given = value("--max-game-files"))) {
      if (!pc::parseNumber<unsigned>(given, false, 0, &limits.gameFiles)) fail("--max-game-files wants a whole number");
    } else if ((given = value("--max-game-bytes"))) {
      if (!pc::parseNumber<uint64_t>(given, true, 0, &limits.gameBytes)) fail("--max-game-bytes wants a size");
    } else if ((given = value("--send-timeout"))) {
      unsigned seconds = 0;
      if (!pc::parseNumber<unsigned>(given, false, 1, &seconds))
        fail("--send-timeout wants a number of seconds, 1 or more");
      // The number is read into a plain unsigned first because the field is a duration. This
      // assignment runs even after a refusal, so the limits are of use only when error is empty.
      limits.sendTimeout = std::chrono::seconds(seconds);
    } else if ((given = value("--spectators"))) {
      if (!pc::parseNumber<int>(given, false, 0, &options.spectators, 10000)) {
        fail("--spectators wants a number from 0 to 10000");
      }
    } else if ((given = value("--park-after"))) {
      // The last argument is the ceiling, 365 days or 31,536,000 seconds, which fits an int.
      if (!pc::parseNumber<int>(given, false, 0, &options.parkAfter, 86400 * 365)) {
        fail("--park-after wants a number of seconds");
      }
    } else if ((given = value("--id-prefix"))) {
      options.idPrefix = given;
      if (!isIdPrefix(options.idPrefix)) fail("--id-prefix wants 1 to 4 hex digits in lower case, as 3f");
    } else {
      fail(std::string("unknown option ") + arg);
    }
  }
  // Checked after the loop because the two may come in either order. Neither or both pass; one
  // alone fails, and as empty names are refused above, an empty string here means the option was
  // not given or was in error already.
  if (options.tlsCert.empty() != options.tlsKey.empty()) fail("--tls-cert and --tls-key go together");
  return options;
}

}  // namespace qmx::server
