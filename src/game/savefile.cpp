#include "game/savefile.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "game/savefile_format.h"
#include "game/state.h"
#include "pc/pc.h"
#include "screens/boxes.h"
#include "window/video.h"

namespace qmx {

namespace {

constexpr char kDefaultExtension[] = ".QMX";
constexpr char kTemporarySuffix[] = ".TMP";
// Fleet-sized pieces: a read error costs no more than the fleets it strikes.
constexpr int kReadChunk = kFleetBytes;

// The extension is the last component's part from its last dot on; a lone
// dot counts as one.
bool hasExtension(const char* name) {
  const char* component = name;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c == '\\' || *c == '/' || *c == ':') component = c + 1;
  }
  return std::strchr(component, '.') != nullptr;
}

void tell(const char* format, const char* name) {
  char text[128];
  std::snprintf(text, sizeof text, format, name);
  ESmessage(text, kBuzzHz, 1);
}

// A file that could not be opened, created or written: when the
// critical-error box has told the user already, nothing more is said.
int16_t failed(const char* format, const char* name) {
  if (diskErrorSeen != 0) {
    diskErrorSeen = 0;
  } else {
    tell(format, name);
  }
  return 0;
}

// The temporary file of the save under way, from its creation until the
// save ends; its handle while it is open.
struct SaveUnderWay {
  char temporary[kFileNameSize + sizeof kTemporarySuffix];
  int handle;
};
std::optional<SaveUnderWay> underWay;

enum class Reading { notGameFile, stoppedByError, wholeFile };

// The game file text, then everything up to the end of the file or the
// first read error; what was read before an error is kept. A file that goes
// on past the largest game the format holds is no game: reading stops
// there, however large the file.
Reading readGameFile(int handle, std::vector<uint8_t>* bytes) {
  uint8_t text[kGameFileTextBytes];
  if (pc::dosRead(handle, text, sizeof text) != static_cast<int>(sizeof text) ||
      std::memcmp(text, kGameFileText, sizeof text) != 0) {
    return Reading::notGameFile;
  }
  bytes->assign(text, text + sizeof text);
  uint8_t chunk[kReadChunk];
  for (;;) {
    const int count = pc::dosRead(handle, chunk, sizeof chunk);
    if (count < 0) return Reading::stoppedByError;
    if (count == 0) return Reading::wholeFile;
    if (bytes->size() + static_cast<std::size_t>(count) > kLargestGameFileBytes) return Reading::notGameFile;
    bytes->insert(bytes->end(), chunk, chunk + count);
  }
}

}  // namespace

void EFname(char (&name)[kFileNameSize]) {
  for (char& c : name) {
    if (c == '\0') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (hasExtension(name)) return;
  const std::size_t length = std::strlen(name);
  if (length + std::strlen(kDefaultExtension) < sizeof name) {
    std::snprintf(name + length, sizeof name - length, "%s", kDefaultExtension);
  }
}

int16_t EFload(const char* name) {
  const int handle = hasExtension(name) ? pc::dosOpen(name) : -1;
  if (handle < 0) return failed("Cannot load %s", name);

  std::vector<uint8_t> bytes;
  Reading reading = Reading::notGameFile;
  try {
    reading = readGameFile(handle, &bytes);
  } catch (const std::bad_alloc&) {
    Werror(kTagEFload);
  }
  pc::dosClose(handle);
  // A read that failed is told below; the box it may have raised must not
  // silence the next failure, such as a save that then goes wrong.
  if (reading != Reading::wholeFile) diskErrorSeen = 0;
  if (reading == Reading::notGameFile) {
    tell("%s is not a game file", name);
    return 0;
  }

  // Nothing of the running game changes unless the whole file is a game.
  SavedGame game;
  const bool valid = decodeGame(bytes.data(), bytes.size(), &game, nullptr) == DecodeResult::ok;
  if (valid) installGame(game);
  if (reading == Reading::stoppedByError) {
    tell("Error reading file %s", name);
  } else if (!valid) {
    tell("%s is not a game file", name);
  }
  return valid ? 1 : 0;
}

int16_t EFsave(const char* name) { return writeGameFile(name, encodeGame()) ? 1 : failed("Cannot save %s", name); }

bool writeGameFile(const char* name, const std::vector<uint8_t>& bytes) {
  char temporary[kFileNameSize + sizeof kTemporarySuffix];
  std::snprintf(temporary, sizeof temporary, "%s%s", name, kTemporarySuffix);
  const int handle = hasExtension(name) ? pc::dosCreate(temporary) : -1;
  if (handle < 0) return false;
  underWay.emplace();
  std::memcpy(underWay->temporary, temporary, sizeof temporary);
  underWay->handle = handle;

  const int size = static_cast<int>(bytes.size());
  // The new file is on the disk before it takes the old one's place.
  const bool written = pc::dosWrite(handle, bytes.data(), size) == size && pc::dosCommit(handle) == 0;
  underWay->handle = -1;  // the close lets go of it, whatever it answers
  const bool closed = pc::dosClose(handle) == 0;
  const bool renamed = written && closed && pc::dosRename(temporary, name) == 0;
  underWay.reset();
  if (!renamed) {
    pc::dosDelete(temporary);
    return false;
  }
  // The rename itself is safe once the directory is on the disk; until then
  // a crash may still bring back the old file, which is whole too.
  return pc::dosCommitDirectory(name) == 0;
}

void abandonSaveUnderWay() {
  if (!underWay) return;
  const SaveUnderWay abandoned = *underWay;
  underWay.reset();
  if (abandoned.handle >= 0) pc::dosClose(abandoned.handle);
  pc::dosDelete(abandoned.temporary);
}

void resetSaveFileState() { underWay.reset(); }

}  // namespace qmx
