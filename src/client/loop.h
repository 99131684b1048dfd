// The client loop, once for every edition: a game played at a game server,
// shown on the installed backend. The server's frames are applied to the
// machine as the game applies its own (the cells into video memory, the
// mode and the cursor through the video BIOS, the tones through the
// speaker), so that the edition's own painter, speaker and blink show
// them; the player's keys and his Ctrl-C and Ctrl-Break go to the server.
// The status goes outside the picture (Backend::showStatus). A client
// that watches (a spectator, a replay's viewer) sends nothing.
//
// Time passes in the game, not here: frames are applied as they come, and
// a tone the edition's speaker plays may settle before the next frame.
#pragma once

#include <string>

#include "client/connection.h"

namespace qmx::client {

// How the client ends: the exit status, and a text for the standard error
// stream (its newline included; "" for nothing).
struct Ending {
  int status = 0;
  std::string message;

  bool operator==(const Ending&) const = default;
};

// How a close of the server's ends the client: in the server's words, or
// else in the protocol's; 1000 (the game is over) ends it quietly.
Ending endingOfClose(int code, const std::string& reason);

// Runs until the game ends (its end frame: its status and message), or the
// server closes the connection for good, or sends what no client takes, or
// a client that watches is left with Ctrl-C or Ctrl-Break.
// Installs the Ctrl-C and Ctrl-Break vectors.
Ending runClient(Connection& connection);

}  // namespace qmx::client
