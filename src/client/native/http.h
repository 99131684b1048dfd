// The game server's JSON API, as the command line asks it: a new game
// (POST /api/games) and a game's seats (GET /api/games/ID).
#pragma once

#include <string>
#include <variant>

#include "client/native/network.h"
#include "client/native/server.h"

namespace qmx::client::native {

// One request and its answer, or why there is none. `bearer` is a token
// for the Authorization header, or "".
std::variant<HttpAnswer, std::string> request(const Server& server, bool post, const std::string& target,
                                              const std::string& bearer);

}  // namespace qmx::client::native
