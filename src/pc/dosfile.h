// The DOS file layer's own state, for the machine layer that resets it.
#pragma once

namespace qmx::pc {

// Closes every open file and empties the handle table.
void resetDosFileState();

}  // namespace qmx::pc
