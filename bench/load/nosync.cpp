// Preloaded into the games' programs by `server_load --no-sync`: a journal's
// key that would be synced to the disk before the game acts on it is only
// written, so that a run can tell what the sync of every key costs. Never
// for play: a key a game acted on could be lost to a power cut.
extern "C" int fdatasync(int) { return 0; }
