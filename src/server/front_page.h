// The server's front page: a "New game" button that makes a game and goes
// to its creator's link, and the games that are over to watch again.
#pragma once

namespace qmx::server {

extern const char* const kFrontPage;
// What /game/ID says when the browser edition has not been built.
extern const char* const kPageNotBuilt;

}  // namespace qmx::server
