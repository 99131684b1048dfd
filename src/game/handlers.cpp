#include "game/handlers.h"

#include <cstdio>

#include "game/state.h"
#include "screens/boxes.h"
#include "window/screen.h"
#include "window/video.h"
#include "window/vscreen.h"

namespace qmx {

const char* const diskErrorTexts[kDiskErrorTextCount] = {
    " Disk is write-protected ",
    " Source of error not known ",
    " Drive not ready ",
    " Unknown command ",
    " CRC error in data ",
    " Bad drive-request structure length ",
    " Seek error ",
    " Unknown media type ",
    " Sector not found ",
    " Printer out of paper ",
    " Write fault ",
    " Read fault ",
    " General failure ",
};

namespace {

constexpr int kBoxColumns = 36;
constexpr uint16_t kNotADisk = 0x8000;

// DOS may one day report a code the table does not know.
const char* diskErrorText(int code) {
  return (code >= 0 && code < kDiskErrorTextCount) ? diskErrorTexts[code] : " Unknown error ";
}

}  // namespace

void EMbreak() { breakPressed = 1; }

void EMdiskerror(int code, uint16_t ax) {
  // One failure, one message: the saved-game routines clear the flag.
  if (diskErrorSeen != 0) return;
  diskErrorSeen = 1;

  char title[24];
  if (ax & kNotADisk) {
    std::snprintf(title, sizeof title, " Hardware Error ");
  } else {
    std::snprintf(title, sizeof title, " Error on Drive %c ", 'A' + (ax & 0xff));
  }
  Wbeep(kBuzzHz, kBuzzMs);

  int top = 0;
  int left = 0;
  EScenter(1, kBoxColumns, &top, &left);
  const int box =
      ESnew(1, kBoxColumns, makeRect(top, left, top, left + kBoxColumns - 1), title, kDialogFrameAttr, kDialogTextAttr);
  VSputs(box, 0, 0, kVSAll, diskErrorText(code), kDialogTextAttr);
  Wrefresh();
  // Not ESgetkey: the quit question cannot be asked from inside a DOS request.
  Wgetkey();
  ESclose(box);
}

}  // namespace qmx
