// The program's command line: which host the machine runs on and how, and
// what is left for the game itself (its program name and the saved game).
// Pure, so that every form of the command line is tested without a host.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "net/link.h"

namespace qmx::pc {

enum class SoundChoice {
  Automatic,  // on in the window; in the terminal only on the player's own machine
  Mute,       // --mute: silent everywhere
  On,         // --sound: on, wherever an audio device opens
};

struct HostOptions {
  bool help = false;
  bool version = false;
  bool window = false;        // --window: a window of its own instead of the terminal
  bool mono = false;          // --mono: a monochrome adapter (mode 7)
  bool squarePixels = false;  // --no-aspect: no 4:3 stretch of the 720 x 400 picture
  bool fullscreen = false;    // --fullscreen
  int scale = 0;              // --scale N: the picture at N times its size; 0 fits the screen
  SoundChoice sound = SoundChoice::Automatic;
  std::string record;      // --record FILE: the journal to write
  std::string replay;      // --replay FILE: the journal to play back
  double replaySpeed = 1;  // --replay-speed X: 1 the original pace, 0 as fast as possible
  int remote = -1;         // --remote FD: the game server's socket (quelmordanix-remote)
  // --folder-files N, --folder-bytes N: what the game's folder may hold
  // (quelmordanix-remote); 0 no limit.
  unsigned folderFiles = 0;
  uint64_t folderBytes = 0;
  // --join LINK: a client of a game server, playing the game of a seat's
  // link, or a new game made by a server's link.
  std::optional<net::Link> join;
  std::optional<net::Link> seats;  // --seats LINK: the invitations of the creator's game
  std::string trust;               // --trust FILE: a server certificate to trust, besides the system's
  // The game's own arguments: the program name, then the saved game if any.
  std::vector<std::string> gameArgs;
  // Not empty when the command line cannot be used: what is wrong with it.
  std::string error;
};

// Options may come before or after the saved game's name; "--" ends them.
HostOptions parseOptions(int argc, const char* const* argv);

// The value of the option argv[*i] if it is `name` and takes a value, as
// "--name VALUE" (*i moves on to VALUE) or "--name=VALUE"; nullptr for
// another option; "" where VALUE is missing, noted in *error unless an
// error is there already.
const char* optionValue(int argc, const char* const* argv, int* i, const char* name, std::string* error);

// A whole number from `least` to `most`, with K or M after it (times 1024
// or 1024 * 1024) where `sized`.
template <class Number>
bool parseNumber(const char* text, bool sized, Number least, Number* out,
                 Number most = std::numeric_limits<Number>::max()) {
  if (*text < '0' || *text > '9') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long value = std::strtoull(text, &end, 10);
  unsigned long long scale = 1;
  if (sized && (*end == 'K' || *end == 'k')) {
    scale = 1024;
    ++end;
  } else if (sized && (*end == 'M' || *end == 'm')) {
    scale = 1024 * 1024;
    ++end;
  }
  const auto top = static_cast<unsigned long long>(most);
  if (errno != 0 || *end != '\0' || value > top / scale || value * scale < static_cast<unsigned long long>(least)) {
    return false;
  }
  *out = static_cast<Number>(value * scale);
  return true;
}

// The text printed by --help, and by quelmordanix-remote's --help.
extern const char* const kUsage;
extern const char* const kRemoteUsage;

}  // namespace qmx::pc
