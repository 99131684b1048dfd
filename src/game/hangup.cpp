#include "game/hangup.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/handlers.h"
#include "game/savefile.h"
#include "game/savefile_format.h"
#include "pc/pc.h"

namespace qmx {

namespace {

bool armed = false;
// The game as it stood at the last whole point; empty before a game exists.
std::vector<uint8_t> lastWhole;
// A human is giving his orders: the game as it stands is whole.
bool followLive = false;

// Nobody may be there to answer the critical-error box, so none is shown
// while this lives: a file request fails and the DOS extended error says
// why.
class WithoutBoxes {
 public:
  WithoutBoxes() : handler_(pc::getCriticalErrorHandler()) { pc::setCriticalErrorHandler(nullptr); }
  ~WithoutBoxes() { pc::setCriticalErrorHandler(handler_); }
  WithoutBoxes(const WithoutBoxes&) = delete;
  WithoutBoxes& operator=(const WithoutBoxes&) = delete;

 private:
  pc::CriticalErrorHandler handler_;
};

// The DOS texts of an extended error, without the box's margins.
std::string reason(int error) {
  const int device = error - pc::kDosFirstDeviceError;
  if (device >= 0 && device < kDiskErrorTextCount) {
    std::string_view text = diskErrorTexts[device];
    text.remove_prefix(text.find_first_not_of(' '));
    text.remove_suffix(text.size() - 1 - text.find_last_not_of(' '));
    return std::string(text);
  }
  switch (error) {
    case pc::kDosFileNotFound:
      return "File not found";
    case pc::kDosPathNotFound:
      return "Path not found";
    case pc::kDosTooManyOpenFiles:
      return "Too many open files";
    case pc::kDosAccessDenied:
      return "Access denied";
    default:
      return "Unknown error";
  }
}

std::string saveOnHangup() {
  const WithoutBoxes quiet;
  // A Save whose disk error box was up goes as a failed Save goes, first:
  // on a full disk its temporary file takes the room this save needs.
  abandonSaveUnderWay();
  const std::vector<uint8_t> bytes = followLive ? encodeGame() : lastWhole;
  if (bytes.empty()) return "";
  if (writeGameFile(kHangupFile, bytes)) {
    return std::string("quelmordanix: the game was saved as ") + kHangupFile + "\n";
  }
  return std::string("quelmordanix: the game could not be saved as ") + kHangupFile + ": " +
         reason(pc::dosExtendedError()) + "\n";
}

}  // namespace

void startHangupSave() {
  armed = true;
  pc::setHangupHandler(saveOnHangup);
}

void stopHangupSave() {
  pc::setHangupHandler(nullptr);
  resetHangupState();
}

void gameIsWhole() {
  if (!armed) return;
  followLive = false;
  lastWhole = encodeGame();
}

void humanOrdersBegin() {
  if (!armed) return;
  followLive = true;
  // The whole point after the bookkeeping: a host that can be closed at any
  // moment keeps the game from here.
  if (pc::hostEndsWithoutWarning()) {
    const WithoutBoxes quiet;
    writeGameFile(kHangupFile, encodeGame());
  }
}

void resetHangupState() {
  armed = false;
  lastWhole.clear();
  followLive = false;
}

}  // namespace qmx
