// The online commands of the native programs: --join, the client of a game
// server in the terminal or in the window, and --seats, the other players'
// links of a game.
#pragma once

#include "pc/options.h"

namespace qmx::client::native {

// Plays the game of options.join on the host that installHost installs,
// after making the game when the link is a server's /new (its link is
// printed first). Ends the program with the game; returns an exit status
// only when the game could not be joined (what went wrong is written).
int join(const pc::HostOptions& options, void (*installHost)(const pc::HostOptions&));

// Prints the links of the game of options.seats (a creator's link), one a
// line after the player's name, then the spectators' link after
// "Spectators:"; returns the exit status.
int printSeats(const pc::HostOptions& options);

}  // namespace qmx::client::native
