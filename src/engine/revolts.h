// Revolts: a thinly held system may throw off its owner at the end of the
// owner's turn and become Neutral again, ships and production included.
#pragma once

#include "game/state.h"

namespace qmx {

// A garrison of this many ships or more has no revolt chance of its own.
constexpr int kRevoltGarrison = 50;

// Tests every system of currentPlayer that is not its first owner's home
// system, in index order, one draw each.
void RevoltCheck();

}  // namespace qmx
