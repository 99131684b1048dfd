// The page as the client of a game server, when the server serves it at
// /game/ID (page.js and online.js make that the program's --join).
#pragma once

#include "net/link.h"

namespace qmx::pc {

// Plays the game of the link until it ends; the page's WebSocket carries
// it. Ends the program.
[[noreturn]] void playOnline(const net::Link& link);

}  // namespace qmx::pc
