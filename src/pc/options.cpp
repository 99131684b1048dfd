/*
 * Turns the command line into a HostOptions in one pass over the arguments, then checks the
 * options against each other once all of them are known. Options that take a value go through
 * optionValue(), which also moves the loop's index past a value given as a separate argument.
 * Parsing goes on after a mistake and options.error keeps the first one, so the other fields may
 * be partly filled and mean little until the error is known to be empty. The two usage texts are
 * plain data that the parser does not consult.
 */
#include "pc/options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qmx::pc {

const char* const kUsage =
    "Usage: quelmordanix [OPTION]... [SAVED-GAME]\n"
    "A turn-based space-conquest game for two to six players, human or computer.\n"
    "\n"
    "  SAVED-GAME          a game saved earlier (the extension .QMX is added when\n"
    "                      the name has none); without it the game asks for its\n"
    "                      settings\n"
    "  --window            play in a window of its own, as on a VGA screen\n"
    "  --fullscreen        start the window in full screen (Alt-Enter toggles)\n"
    "  --no-aspect         show the window's picture with square pixels\n"
    "  --scale N           show the window's picture at N times its size\n"
    "  --mono              play on a monochrome adapter\n"
    "  --mute              no sound\n"
    "  --sound             sound in the terminal even where it would stay silent\n"
    "  --record FILE       write a journal of the session to FILE\n"
    "  --replay FILE       play a journal back, then go on playing\n"
    "  --replay-speed X    replay X times as fast (0: as fast as possible)\n"
    "  --join LINK         play a game of a game server: LINK is a player's link,\n"
    "                      http://HOST:PORT/game/ID#TOKEN, or the server's\n"
    "                      http://HOST:PORT/new for a new game (its link is\n"
    "                      printed first, to come back with)\n"
    "  --seats LINK        print the players' links (and the spectators') of\n"
    "                      the game that this creator's link plays\n"
    "  --trust FILE        trust the server certificate in FILE (PEM) for https\n"
    "                      links, besides those the system trusts\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "See quelmordanix(6) for the keys, files and environment.\n";

const char* const kRemoteUsage =
    "Usage: quelmordanix-remote --remote FD [OPTION]... [SAVED-GAME]\n"
    "A game of Quelmordanix under the game server, which runs it in the game's\n"
    "own folder and speaks with it over a stream socket.\n"
    "\n"
    "  --remote FD         the socket to the server, an open file descriptor\n"
    "  --record FILE       write a journal of the game to FILE\n"
    "  --replay FILE       bring a game back: replay its journal, then go on\n"
    "  --replay-speed X    replay X times as fast (0: as fast as possible)\n"
    "  --folder-files N    the game's folder holds at most N files; a save\n"
    "                      beyond fails as on a full disk (default: no limit)\n"
    "  --folder-bytes N    and at most N bytes of files (default: no limit)\n"
    "  --help              show this text and exit\n"
    "  --version           show the version and exit\n";

namespace {

// The largest scale any screen shows whole: the largest made, 7680 x 4320,
// holds the picture 8 times at 4:3 (720 x 540 each) and 10 times with
// square pixels (720 x 400).
constexpr int kLargestScale = 8;
constexpr int kLargestSquareScale = 10;

// Leaves *scale as it was when the text is refused, so the caller can report the mistake and go
// on.
bool parseScale(const char* text, int* scale) {
  char* end = nullptr;
  // strtol sets errno only on failure, so an old value has to be cleared for the range check to
  // mean anything. An empty text is caught by end == text, and "4x" by the character left over.
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 1) return false;
  // Any larger is as much too large for a screen.
  *scale = static_cast<int>(std::min(value, 1000L));
  return true;
}

bool parseSpeed(const char* text, double* speed) {
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text, &end);
  // Written as !(value >= 0) so that NaN, for which every comparison is false, is refused along
  // with negative numbers. The upper bound also keeps out infinity, which strtod accepts as a word
  // without setting errno.
  if (errno != 0 || end == text || *end != '\0' || !(value >= 0) || value > 1000) return false;
  *speed = value;
  return true;
}

}  // namespace

// Needs *i to be a valid index into argv. The result points into argv or at a literal, so nobody
// frees it.
const char* optionValue(int argc, const char* const* argv, int* i, const char* name, std::string* error) {
  const char* arg = argv[*i];
  const size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0) return nullptr;
  if (arg[length] == '=') return arg + length + 1;
  // The name matched only as a prefix: "--replay-speed" begins with "--replay" but goes on with
  // '-', so it is left for its own branch to claim.
  if (arg[length] != '\0') return nullptr;
  if (*i + 1 >= argc) {
    // The empty string is still a non-null pointer, so the caller's branch for this option is
    // taken and the argument is not reported as unknown as well.
    if (error->empty()) *error = std::string("option ") + name + " needs a value";
    return "";
  }
  return argv[++*i];
}

HostOptions parseOptions(int argc, const char* const* argv) {
  HostOptions options;
  options.gameArgs.emplace_back(argc > 0 && argv[0] ? argv[0] : "quelmordanix");
  bool optionsEnded = false;
  std::vector<std::string> names;
  std::string scaleGiven;
  // Only the first complaint is kept. For a missing value, optionValue() has already written its
  // message, and the branch's own complaint about the empty text is dropped.
  auto fail = [&options](const std::string& why) {
    if (options.error.empty()) options.error = why;
  };
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A lone "-" counts as a name, and so does everything after "--": "-- --mono" names a saved
    // game called "--mono".
    if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
      names.emplace_back(arg);
      continue;
    }
    // Captures i by reference: for "--scale 3" the index moves on to "3", and the loop's own
    // increment then steps past it.
    auto value = [&](const char* name) { return optionValue(argc, argv, &i, name, &options.error); };
    const char* given = nullptr;
    if (std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(arg, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
    } else if (std::strcmp(arg, "--window") == 0) {
      options.window = true;
    } else if (std::strcmp(arg, "--mono") == 0) {
      options.mono = true;
    } else if (std::strcmp(arg, "--no-aspect") == 0) {
      options.squarePixels = true;
    } else if (std::strcmp(arg, "--fullscreen") == 0) {
      options.fullscreen = true;
    } else if (std::strcmp(arg, "--mute") == 0) {
      // --mute and --sound write the same field, so the later one on the command line wins.
      options.sound = SoundChoice::Mute;
    } else if (std::strcmp(arg, "--sound") == 0) {
      options.sound = SoundChoice::On;
    } else if ((given = value("--scale"))) {
      if (!parseScale(given, &options.scale)) fail("--scale wants a whole number, 1 or more");
      // The text as typed is kept for the message further down, because parseScale() caps the
      // number: "5000" is stored as 1000 but should be reported as 5000.
      scaleGiven = given;
    } else if ((given = value("--record"))) {
      options.record = given;
      if (options.record.empty()) fail("--record wants a file name");
    } else if ((given = value("--replay-speed"))) {
      if (!parseSpeed(given, &options.replaySpeed)) fail("--replay-speed wants a number, 0 or more");
    } else if ((given = value("--remote"))) {
      // parseNumber() wants a digit first and so refuses a sign; a descriptor that was accepted is
      // 0 or more, and -1 goes on meaning that --remote was not given.
      if (!parseNumber(given, false, 0, &options.remote)) fail("--remote wants a file descriptor, a whole number");
    } else if ((given = value("--folder-files"))) {
      if (!parseNumber(given, false, 0u, &options.folderFiles)) fail("--folder-files wants a whole number");
    } else if ((given = value("--folder-bytes"))) {
      // The type is spelled out because the literal 0 is an int and would clash with the uint64_t
      // target in template deduction; 0u does the same job for the unsigned field above.
      if (!parseNumber<uint64_t>(given, false, 0, &options.folderBytes)) fail("--folder-bytes wants a whole number");
    } else if ((given = value("--replay"))) {
      options.replay = given;
      if (options.replay.empty()) fail("--replay wants a file name");
    } else if ((given = value("--join"))) {
      options.join = net::parseLink(given);
      if (!options.join) fail("--join wants a link http://HOST:PORT/game/ID#TOKEN, or http://HOST:PORT/new");
    } else if ((given = value("--seats"))) {
      options.seats = net::parseLink(given);
      // A link that makes a new game is refused here, since there is no existing game whose seats
      // could be listed.
      if (!options.seats || options.seats->makesNewGame()) fail("--seats wants a link http://HOST:PORT/game/ID#TOKEN");
    } else if ((given = value("--trust"))) {
      options.trust = given;
      if (options.trust.empty()) fail("--trust wants a file name");
    } else {
      fail(std::string("unknown option ") + arg);
    }
  }
  // Waits until the loop is over because --no-aspect may follow --scale: "--scale 9 --no-aspect"
  // passes, while "--scale 9" alone exceeds 8 and fails. The default 0 passes either way.
  if (options.scale > (options.squarePixels ? kLargestSquareScale : kLargestScale)) {
    fail("--scale " + scaleGiven + " is larger than any screen can show: at most " + std::to_string(kLargestScale) +
         ", or " + std::to_string(kLargestSquareScale) + " with --no-aspect");
  }
  if (names.size() > 1) fail("only one saved game can be named");
  if (!names.empty() && !options.replay.empty()) fail("a replay plays the saved game its journal names; name none");
  // Opening a journal for writing empties it, so recording under the replayed name would destroy
  // the journal being played back.
  if (!options.record.empty() && !options.replay.empty() && options.record == options.replay) {
    fail("--record and --replay name the same file");
  }
  const bool online = options.join || options.seats;
  if (options.join && options.seats) fail("--join and --seats do not go together");
  if (online && (!names.empty() || !options.record.empty() || !options.replay.empty())) {
    fail("a game of a server is played there: no saved game, --record or --replay with it");
  }
  if (!online && !options.trust.empty()) fail("--trust is for the links of --join and --seats");
  // A limit of 0 equals the default, so giving 0 explicitly without --remote is not complained
  // about.
  if (options.remote < 0 && (options.folderFiles != 0 || options.folderBytes != 0)) {
    fail("--folder-files and --folder-bytes are for a game under the server (--remote)");
  }
  // With several names only the first is passed on, and the error is already set by then.
  if (!names.empty()) options.gameArgs.push_back(names.front());
  return options;
}

}  // namespace qmx::pc
