// Saved games on disk: the normalised file name, the loader and the writer.
// The bytes themselves are savefile_format.h's business; here they meet the
// DOS file layer and the player.
//
// Failures are told once: a failure that the critical-error box has already
// shown (diskErrorSeen) is passed over in silence and clears the flag; any
// other one gets its one-line message with the buzz.
#pragma once

#include <cstdint>
#include <vector>

namespace qmx {

// A file name buffer: 79 characters and the NUL.
constexpr int kFileNameSize = 80;

// Upper-cases the name in place and appends ".QMX" when its last component
// has no extension. A name too long to take the extension is left without
// one, and EFload and EFsave refuse it.
void EFname(char (&name)[kFileNameSize]);

// Loads the saved game `name` (as EFname leaves it). The whole file is read
// and checked before the running game is touched; a file that goes on past
// the largest game the format holds (kLargestGameFileBytes) is no game
// file, and is read no further. 1 when a game was installed (also when a
// read error cut off its last fleets, which is then reported), 0 when
// nothing was loaded and the running game is untouched.
int16_t EFload(const char* name);

// Saves the running game as `name` (as EFname leaves it) through
// writeGameFile. 1 when the file was written whole, 0 otherwise.
int16_t EFsave(const char* name);

// Writes `bytes` as the file `name` (as EFname leaves it): into
// "<name>.TMP" beside it, committed to the disk, closed, renamed over the
// old file, and the directory committed. At any moment, a crash included,
// `name` is the old file or the new one, whole; a stray "<name>.TMP" (a
// link too) is replaced by the next save of that name, and no other file is
// written through it. Says nothing itself: a device failure has gone to the
// critical-error handler, and pc::dosExtendedError tells what failed. true
// when every step succeeded.
bool writeGameFile(const char* name, const std::vector<uint8_t>& bytes);

// The save under way will never end: the program is ended from outside
// while one of its critical-error boxes waits for a key. Its temporary file
// is closed and deleted, as when a save fails. Nothing without a save under
// way.
void abandonSaveUnderWay();

// Forgets the save under way of a program that ended in it.
void resetSaveFileState();

}  // namespace qmx
