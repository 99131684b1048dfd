// Saved games on disk: the normalised file name, the loader and the writer.
// The bytes themselves are savefile_format.h's business; here they meet the
// DOS file layer and the player.
//
// Failures are told once: a failure that the critical-error box has already
// shown (diskErrorSeen) is passed over in silence and clears the flag; any
// other one gets its one-line message with the buzz.
#pragma once

#include <cstdint>

namespace qmx {

// A file name buffer: 79 characters and the NUL.
constexpr int kFileNameSize = 80;

// Upper-cases the name in place and appends ".QMX" when its last component
// has no extension. A name too long to take the extension is left without
// one, and EFload and EFsave refuse it.
void EFname(char (&name)[kFileNameSize]);

// Loads the saved game `name` (as EFname leaves it). The whole file is read
// and checked before the running game is touched. 1 when a game was
// installed (also when a read error cut off its last fleets, which is then
// reported), 0 when nothing was loaded and the running game is untouched.
int16_t EFload(const char* name);

// Saves the running game as `name` (as EFname leaves it): written to
// "<name>.TMP" beside it and renamed over the old file only when complete,
// so a failure never leaves a short file nor harms an earlier save. 1 when
// the file was written whole, 0 otherwise.
int16_t EFsave(const char* name);

}  // namespace qmx
