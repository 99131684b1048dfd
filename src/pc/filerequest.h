// The DOS file requests (pc.h: dosOpen ... dosFindFiles) in one vocabulary:
// the machine layer hands them to its layer as FileCalls, the host's file
// layer (pc/dosfile.h) serves them, a backend may make some of them fail
// (Backend::injectedFault), and the journal writes them down by number.
//
// A new request: a name at the end of FileRequest and a row at the end of
// kFileRequestTable, its dos* routine (pc.h, pc.cpp) and its host* routine
// (pc/dosfile.h, and the switch of hostFileRequest in pc.cpp), and the words
// a replay uses for it (describe in pc/journal/layer.cpp).
#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

namespace qmx::pc {

struct DosFileInfo;

// The numbers are written in journals: they never change, and a new
// request takes the next one.
enum class FileRequest : uint8_t {
  Open,
  Create,
  Read,
  Write,
  Close,
  Rename,
  Delete,
  Commit,
  CommitDirectory,
  ExtendedError,
  FindFiles
};

// What a request carries, besides the result every request answers. A
// journal writes them in this order.
enum FileRequestField : uint8_t {
  kFileName = 1,    // a DOS name: the file, rename's old name, a search's pattern
  kFileTarget = 2,  // rename's new name
  kFileHandle = 4,
  kFileCount = 8,       // the bytes asked for
  kFileWritten = 16,    // the bytes to write (a journal keeps their CRC-32)
  kFileBytesRead = 32,  // the answer brings the bytes read
  kFilesFound = 64,     // the answer brings the files found
};

struct FileRequestInfo {
  FileRequest request;
  uint8_t fields;  // FileRequestField flags
  // A backend may make it fail as a device error (Backend::injectedFault).
  bool faultable;
};

inline constexpr FileRequestInfo kFileRequestTable[] = {
    {FileRequest::Open, kFileName, true},
    {FileRequest::Create, kFileName, true},
    {FileRequest::Read, kFileHandle | kFileCount | kFileBytesRead, true},
    {FileRequest::Write, kFileHandle | kFileCount | kFileWritten, true},
    {FileRequest::Close, kFileHandle, true},
    {FileRequest::Rename, kFileName | kFileTarget, true},
    {FileRequest::Delete, kFileName, false},
    {FileRequest::Commit, kFileHandle, true},
    {FileRequest::CommitDirectory, kFileName, true},
    {FileRequest::ExtendedError, 0, false},
    {FileRequest::FindFiles, kFileName | kFilesFound, false},
};
inline constexpr int kFileRequests = static_cast<int>(std::size(kFileRequestTable));

constexpr const FileRequestInfo& fileRequestInfo(FileRequest request) {
  return kFileRequestTable[static_cast<int>(request)];
}

static_assert(
    [] {
      for (int i = 0; i < kFileRequests; ++i) {
        if (static_cast<int>(kFileRequestTable[i].request) != i) return false;
      }
      return true;
    }(),
    "a request's row is at its number");

// A request as the program makes it: the fields its row names are set, the
// others are left as they are.
struct FileCall {
  FileRequest request;
  const char* name = nullptr;
  const char* target = nullptr;
  int handle = 0;
  int count = 0;
  void* readInto = nullptr;                   // read: where the bytes go
  const void* writeFrom = nullptr;            // write: the bytes
  std::vector<DosFileInfo>* found = nullptr;  // search: the files found
};

}  // namespace qmx::pc
