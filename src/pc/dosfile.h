// The DOS file layer's own state, for the machine layer that resets it.
#pragma once

namespace qmx::pc {

// Closes every open file, empties the handle table and forgets the last
// error.
void resetDosFileState();

}  // namespace qmx::pc
