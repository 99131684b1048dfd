// The keys a game's program read, from its journal: the ledger's side of
// what the game did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ledger.h"

namespace qmx::load {

// The keys of the journal at `path`, or nothing with `why`.
std::optional<std::vector<ReadKey>> keysRead(const std::string& path, std::string* why);

}  // namespace qmx::load
