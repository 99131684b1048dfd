// DOS files on host files. Names follow DOS rules and are matched against
// the host's names without regard to case; failures of the device kind go
// through the critical-error handler, as DOS sends them to INT 24h, and then
// fail the request.
#include "pc/dosfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/dosname.h"
#include "pc/pc.h"

namespace qmx::pc {

namespace {

// Drive C, the current drive, in the AX value of a disk error.
constexpr uint16_t kDriveC = 2;

constexpr int kMaxOpenFiles = 15;
int openFiles[kMaxOpenFiles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Files created for writing: closing one changes the disk.
bool createdFiles[kMaxOpenFiles] = {};

int lastError = 0;
bool confinedToCurrent = false;
unsigned folderFiles = 0;  // limitCurrentDirectory; 0: no limit
uint64_t folderBytes = 0;

using FileOp = Backend::FileOp;

// What the host operation was, for the choice of the DOS error code.
enum class HostOp { Read, Write, Other };

void criticalError(int code, uint16_t ax) {
  lastError = kDosFirstDeviceError + code;
  raiseCriticalError(code, ax);
}

// A request refused without a device failure. Always -1.
int refused(int extendedError) {
  lastError = extendedError;
  return -1;
}

// The extended error of a host failure that is not of the device kind: DOS
// says "access denied" to almost every refusal.
int plainError(int error) {
  switch (error) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    default:
      return kDosAccessDenied;
  }
}

// A failed host call: device-kind errors are reported as DOS reports them,
// the rest (a missing file, no access) fail plainly. Always -1.
int hostFailure(int error, HostOp op) {
  int code = -1;
  switch (error) {
    case EROFS:
      code = kDosWriteProtected;
      break;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      code = kDosDriveNotReady;
      break;
    case ENOSPC:
    case EDQUOT:
      code = kDosWriteFault;
      break;
    case EIO:
      code = op == HostOp::Read ? kDosReadFault : op == HostOp::Write ? kDosWriteFault : kDosGeneralFailure;
      break;
    case EMEDIUMTYPE:
    case ESTALE:
    case EREMOTEIO:
    case ETIMEDOUT:
      code = kDosGeneralFailure;
      break;
    default:
      break;
  }
  if (code < 0) return refused(plainError(error));
  criticalError(code, kDriveC);
  return -1;
}

// True when the backend made this operation fail; the handler has run.
bool injected(FileOp op) {
  Backend* machine = backend();
  int code = machine ? machine->injectedFault(op) : -1;
  if (code < 0) return false;
  criticalError(code, kDriveC);
  return true;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return i == a.size() && !b[i];
}

// The host's spelling of the entry `name` in `directory`: the name itself
// when it exists as given, else the first (by byte order) entry that differs
// only in case, else the name as given.
std::string hostSpelling(const std::string& directory, const std::string& name) {
  std::string path = directory + name;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) return name;
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return name;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    if (sameIgnoringCase(name, entry->d_name) && (!best || *best > entry->d_name)) best = entry->d_name;
  }
  closedir(dir);
  return best ? *best : name;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

void tellDiskChanged() {
  if (Backend* machine = backend()) machine->diskChanged();
}

// The name without a "C:" in front, or nothing for another drive (the
// handler has been told it is not ready; confined to the current directory,
// the path is not found) or a character that is no drive (the path is not
// found).
std::optional<std::string_view> onDriveC(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return name;
  char drive = name[0];
  if (drive >= 'a' && drive <= 'z') drive = static_cast<char>(drive - 'a' + 'A');
  if (drive < 'A' || drive > 'Z' || (confinedToCurrent && drive != 'C')) {
    lastError = kDosPathNotFound;
    return std::nullopt;
  }
  if (drive != 'C') {
    criticalError(kDosDriveNotReady, static_cast<uint16_t>(drive - 'A'));
    return std::nullopt;
  }
  return name.substr(2);
}

// A name of a file of the current directory and nothing else (see
// confineToCurrentDirectory).
bool plainName(std::string_view name) {
  if (name.empty() || !dosNameCharacter(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c == '.' || dosNameCharacter(c); });
}

// The host path of a DOS name, or nothing when the name cannot be used: a
// drive other than C (the handler has been told it is not ready), or no name.
std::optional<std::string> hostPath(const char* name) {
  auto noPath = [] {
    lastError = kDosPathNotFound;
    return std::nullopt;
  };
  if (!name) return noPath();
  std::optional<std::string_view> onC = onDriveC(name);
  if (!onC) return std::nullopt;
  std::string_view rest = *onC;
  if (confinedToCurrent) return plainName(rest) ? std::optional(hostSpelling("", std::string(rest))) : noPath();
  std::string path = (!rest.empty() && isSeparator(rest[0])) ? "/" : "";
  std::vector<std::string> components;
  std::string component;
  for (char c : rest) {
    if (!isSeparator(c)) {
      component += c;
    } else if (!component.empty()) {
      components.push_back(component);
      component.clear();
    }
  }
  if (component.empty()) return noPath();  // no file name at the end
  components.push_back(component);
  for (size_t i = 0; i < components.size(); ++i) {
    path += hostSpelling(path, components[i]);
    if (i + 1 < components.size()) path += '/';
  }
  return path;
}

int newHandle(int fd, bool created) {
  for (int handle = 0; handle < kMaxOpenFiles; ++handle) {
    if (openFiles[handle] < 0) {
      openFiles[handle] = fd;
      createdFiles[handle] = created;
      return handle;
    }
  }
  close(fd);
  return refused(kDosTooManyOpenFiles);
}

int hostFile(int handle) {
  const int fd = (handle >= 0 && handle < kMaxOpenFiles) ? openFiles[handle] : -1;
  if (fd < 0) lastError = kDosInvalidHandle;
  return fd;
}

int openHost(const std::string& path, int flags) {
  int fd;
  do {
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Closes the descriptor of a request that failed with `error`. Always -1,
// errno set to `error`.
int closedWith(int fd, int error) {
  close(fd);
  errno = error;
  return -1;
}

// DOS's create: a new file, or an existing one emptied. On a host a name may
// be a link, or one of several names of a file: such a name is taken away
// and the file made anew, so that a create never writes through a link nor
// over the data of another name. A device is written as it is. The
// descriptor, or -1 with errno set.
int createHost(const std::string& path) {
  // A name taken away may come back (another program at work): a few tries.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = openHost(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0 || errno != EEXIST) return fd;
    fd = openHost(path, O_WRONLY | O_NOFOLLOW);
    if (fd < 0 && errno != ELOOP) return fd;  // ELOOP: the name is a symbolic link
    if (fd >= 0) {
      struct stat st;
      if (fstat(fd, &st) != 0) return closedWith(fd, errno);
      const bool regular = S_ISREG(st.st_mode);
      if (!regular || st.st_nlink == 1) {
        if (regular && ftruncate(fd, 0) != 0) return closedWith(fd, errno);
        return fd;
      }
      close(fd);
    }
    if (unlink(path.c_str()) != 0) return -1;
  }
  errno = EEXIST;
  return -1;
}

// fsync, again after an interruption; 0 or the host's error.
int syncToDisk(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// The DOS date and time of a host modification time, in local time as DOS
// keeps it; times outside DOS's years 1980 to 2107 are held at their ends.
void dosStamp(time_t when, uint16_t* date, uint16_t* time) {
  struct tm local {};
  if (!localtime_r(&when, &local) || local.tm_year < 80) {
    *date = (1 << 5) | 1;  // 1 January 1980
    *time = 0;
    return;
  }
  if (local.tm_year > 207) {
    *date = static_cast<uint16_t>(127 << 9 | 12 << 5 | 31);
    *time = static_cast<uint16_t>(23 << 11 | 59 << 5 | 29);
    return;
  }
  *date = static_cast<uint16_t>((local.tm_year - 80) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  *time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
}

// What the current directory holds: its entries, and the bytes of its
// regular files.
struct FolderUse {
  unsigned entries = 0;
  uint64_t bytes = 0;
};

FolderUse folderUse() {
  FolderUse use;
  DIR* dir = opendir(".");
  if (!dir) return use;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    ++use.entries;
    struct stat st;
    if (lstat(entry->d_name, &st) == 0 && S_ISREG(st.st_mode)) use.bytes += static_cast<uint64_t>(st.st_size);
  }
  closedir(dir);
  return use;
}

// Whether a new entry `path` finds no room in a limited directory.
bool noRoomFor(const std::string& path) {
  struct stat st;
  if (folderFiles == 0 || lstat(path.c_str(), &st) == 0) return false;
  return folderUse().entries >= folderFiles;
}

// How many of `count` bytes written at the file's position fit in a
// limited directory.
int bytesThatFit(int fd, int count) {
  if (folderBytes == 0) return count;
  struct stat st;
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return count;
  const uint64_t end = static_cast<uint64_t>(at) + static_cast<uint64_t>(count);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t growth = end > size ? end - size : 0;
  const uint64_t used = folderUse().bytes;
  const uint64_t room = used < folderBytes ? folderBytes - used : 0;
  if (growth <= room) return count;
  return static_cast<int>(static_cast<uint64_t>(count) - std::min<uint64_t>(count, growth - room));
}

}  // namespace

void confineToCurrentDirectory(bool confined) { confinedToCurrent = confined; }

void limitCurrentDirectory(unsigned files, uint64_t bytes) {
  folderFiles = files;
  folderBytes = bytes;
}

void resetDosFileState() {
  for (int& fd : openFiles) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  lastError = 0;
  std::fill(std::begin(createdFiles), std::end(createdFiles), false);
}

int hostOpen(const char* name) {
  std::optional<std::string> path = hostPath(name);
  if (!path || injected(FileOp::Open)) return -1;
  int fd = openHost(*path, O_RDONLY);
  if (fd < 0) return hostFailure(errno, HostOp::Other);
  // DOS opens files only, never a directory.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return refused(kDosAccessDenied);
  }
  return newHandle(fd, false);
}

int hostCreate(const char* name) {
  std::optional<std::string> path = hostPath(name);
  if (!path || injected(FileOp::Create)) return -1;
  if (noRoomFor(*path)) return hostFailure(ENOSPC, HostOp::Other);
  int fd = createHost(*path);
  // A create misses only a directory on the way, never the file itself.
  if (fd < 0) return hostFailure(errno == ENOENT ? ENOTDIR : errno, HostOp::Other);
  return newHandle(fd, true);
}

int hostRead(int handle, void* buffer, int count) {
  int fd = hostFile(handle);
  if (fd < 0 || count < 0 || (!buffer && count > 0) || injected(FileOp::Read)) return -1;
  auto* bytes = static_cast<char*>(buffer);
  int done = 0;
  while (done < count) {
    ssize_t n = read(fd, bytes + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return hostFailure(errno, HostOp::Read);
    if (n == 0) break;  // end of file
    done += static_cast<int>(n);
  }
  return done;
}

int hostWrite(int handle, const void* buffer, int count) {
  int fd = hostFile(handle);
  if (fd < 0 || count < 0 || (!buffer && count > 0) || injected(FileOp::Write)) return -1;
  const auto* bytes = static_cast<const char*>(buffer);
  const int fits = bytesThatFit(fd, count);
  int done = 0;
  while (done < fits) {
    ssize_t n = write(fd, bytes + done, static_cast<size_t>(fits - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return hostFailure(errno, HostOp::Write);
    if (n == 0) return hostFailure(ENOSPC, HostOp::Write);  // a write that stops short: the disk is full
    done += static_cast<int>(n);
  }
  if (done < count) return hostFailure(ENOSPC, HostOp::Write);  // the directory's limit: as full
  return done;
}

int hostCommit(int handle) {
  int fd = hostFile(handle);
  if (fd < 0 || injected(FileOp::Commit)) return -1;
  if (int error = syncToDisk(fd)) return hostFailure(error, HostOp::Write);
  return 0;
}

int hostClose(int handle) {
  int fd = hostFile(handle);
  if (fd < 0) return -1;
  openFiles[handle] = -1;
  const bool created = createdFiles[handle];
  createdFiles[handle] = false;
  // The descriptor is gone whatever close answers; it is not retried.
  if (injected(FileOp::Close)) {
    close(fd);
    if (created) tellDiskChanged();
    return -1;
  }
  const bool closed = close(fd) == 0 || errno == EINTR;
  const int error = errno;
  if (created) tellDiskChanged();
  return closed ? 0 : hostFailure(error, HostOp::Other);
}

int hostRename(const char* from, const char* to) {
  std::optional<std::string> source = hostPath(from);
  if (!source) return -1;
  std::optional<std::string> target = hostPath(to);
  if (!target || injected(FileOp::Rename)) return -1;
  if (rename(source->c_str(), target->c_str()) != 0) return hostFailure(errno, HostOp::Other);
  tellDiskChanged();
  return 0;
}

int hostCommitDirectory(const char* name) {
  std::optional<std::string> path = hostPath(name);
  if (!path || injected(FileOp::CommitDirectory)) return -1;
  const size_t slash = path->rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path->substr(0, slash);
  int fd = openHost(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return hostFailure(errno, HostOp::Other);
  const int error = syncToDisk(fd);
  close(fd);
  // A file system that cannot flush a directory (EINVAL) keeps it safe its
  // own way.
  if (error != 0 && error != EINVAL) return hostFailure(error, HostOp::Write);
  return 0;
}

int hostDelete(const char* name) {
  std::optional<std::string> path = hostPath(name);
  if (!path) return -1;
  if (unlink(path->c_str()) != 0) return hostFailure(errno, HostOp::Other);
  tellDiskChanged();
  return 0;
}

int hostExtendedError() { return lastError; }

int hostFindFiles(const char* pattern, std::vector<DosFileInfo>* found) {
  if (!pattern || !found) return -1;
  found->clear();
  std::optional<std::string_view> onC = onDriveC(pattern);
  if (!onC) return -1;
  std::optional<DosName> wanted = parseDosName(*onC, true);
  if (!wanted) return refused(kDosPathNotFound);
  DIR* dir = opendir(".");
  if (!dir) return hostFailure(errno, HostOp::Other);
  // Host names that differ only in case are one DOS name: the one a DOS
  // name finds (hostSpelling) is the one listed.
  std::map<std::string, std::string> hostNames;
  while (const dirent* entry = readdir(dir)) {
    std::optional<DosName> name = parseDosName(entry->d_name, false);
    if (!name || !dosNameMatches(*wanted, *name)) continue;
    std::string dosName = dosNameText(*name);
    auto [at, fresh] = hostNames.emplace(dosName, entry->d_name);
    if (!fresh && (at->second != dosName) && (entry->d_name == dosName || at->second > entry->d_name)) {
      at->second = entry->d_name;
    }
  }
  closedir(dir);
  for (const auto& [dosName, hostName] : hostNames) {
    struct stat st;
    if (stat(hostName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    DosFileInfo info{dosName, static_cast<uint32_t>(std::min<off_t>(st.st_size, UINT32_MAX)), 0, 0};
    dosStamp(st.st_mtime, &info.date, &info.time);
    found->push_back(info);
  }
  return static_cast<int>(found->size());
}

}  // namespace qmx::pc
