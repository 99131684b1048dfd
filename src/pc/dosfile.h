// The host's DOS file layer: the DOS file requests served by host files,
// for the machine layer, which sends them here unless its layer (the
// journal) answers them. Each means what the request of the same name
// (hostOpen: dosOpen) means in pc/pc.h.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/pc.h"

namespace qmx::pc {

int hostOpen(const char* name);
int hostCreate(const char* name);
int hostRead(int handle, void* buffer, int count);
int hostWrite(int handle, const void* buffer, int count);
int hostCommit(int handle);
int hostClose(int handle);
int hostRename(const char* from, const char* to);
int hostCommitDirectory(const char* name);
int hostDelete(const char* name);
int hostExtendedError();
int hostFindFiles(const char* pattern, std::vector<DosFileInfo>* found);

// Closes every open file, empties the handle table and forgets the last
// error.
void resetDosFileState();

// Keeps the DOS file requests inside the current directory, for a program
// whose players are far from its host (online play): a name with a
// directory part, a drive other than C:, "..", or anything else that is no
// plain file name (the characters of DOS names and dots, a dot not first)
// fails as "path not found", without a critical error. Off unless a
// program sets it; resetDosFileState leaves it as it is.
void confineToCurrentDirectory(bool confined);

// The current directory of a confined program holds at most `files`
// entries and `bytes` bytes of files (0: no limit): a request that would go
// beyond (the create of a new file, a write that makes the files larger)
// fails as on a full disk, a write writing what fits first. Off unless a
// program sets it.
void limitCurrentDirectory(unsigned files, uint64_t bytes);

}  // namespace qmx::pc
