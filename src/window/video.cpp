/*
 * Passes video and keyboard requests to the pc layer and turns two-part extended keys into single
 * codes. Wgetkey gets its input from Wrawkey, which returns a plain character directly but splits
 * an extended key into 0 and then its scan code, held in pendingScan between the two calls.
 * Wvideoinit picks the mode before it touches the cursor, and its Wcurshape call also saves the
 * shape that a later -1 brings back. Werror runs the registered shutdown routine, prints and
 * exits.
 */
#include "window/video.h"

#include <string>

#include "pc/pc.h"

namespace qmx {

namespace {

constexpr int kColourTextMode = 3;
// Bit 5 of the start line turns the cursor off on PC adapters.
constexpr int kHiddenStart = 32;
constexpr int kRefusedKeyHz = 2000;
constexpr int kRefusedKeyMs = 100;

void (*shutdownRoutine)() = nullptr;

}  // namespace

// clang-format off
const int16_t keyTable[kKeyTableSize] = {
  315,                                                  // 15 Shift-Tab
  387, 393, 375, 388, 390, 395, 391, 379, 385, 386,     // 16-25 Alt-Q..P
  0, 0, 0, 0,                                           // 26-29
  371, 389, 374, 376, 377, 378, 380, 381, 382,          // 30-38 Alt-A..L
  0, 0, 0, 0, 0,                                        // 39-43
  396, 394, 373, 392, 372, 384, 383,                    // 44-50 Alt-Z..M
  0, 0, 0, 0, 0, 0, 0, 0,                               // 51-58
  331, 332, 333, 334, 335, 336, 337, 338, 339, 340,     // 59-68 F1-F10
  0, 0,                                                 // 69-70
  307, 301, 305,                                        // 71-73 Home Up PgUp
  325,                                                  // 74 keypad -
  304, 0, 303,                                          // 75-77 Left (5) Right
  326,                                                  // 78 keypad +
  308, 302, 306,                                        // 79-81 End Down PgDn
  312, 127,                                             // 82-83 Ins Del
  341, 342, 343, 344, 345, 346, 347, 348, 349, 350,     // 84-93 Shift-F1-F10
  351, 352, 353, 354, 355, 356, 357, 358, 359, 360,     // 94-103 Ctrl-F1-F10
  361, 362, 363, 364, 365, 366, 367, 368, 369, 370,     // 104-113 Alt-F1-F10
  0,                                                    // 114
  313, 314,                                             // 115-116 Ctrl-Left Right
  310,                                                  // 117 Ctrl-End
  0,                                                    // 118
  309,                                                  // 119 Ctrl-Home
};
// clang-format on

int16_t pendingScan = 0;
int16_t cursorDefaultStart = -1;
int16_t cursorDefaultEnd = 0;

void Wsetmode(int mode) { pc::biosSetMode(mode); }

void Wgetmode(int* mode, int* columns, int* page) { pc::biosGetMode(mode, columns, page); }

void Wsetpage(int page) { pc::biosSetPage(page); }

void Wsetcursor(int row, int column) { pc::biosSetCursorPos(row, column); }

void Wgetcursor(int* row, int* column, int* startLine, int* endLine) {
  int r = 0, c = 0, start = 0, end = 0;
  // Read into locals so that the shape test below sees both lines even when the caller passes null
  // for one of them.
  pc::biosGetCursor(&r, &c, &start, &end);
  // A monochrome adapter whose BIOS reports the colour shape has the
  // matching mono shape.
  if (start == 6 && end == 7 && Wismono()) {
    start = 11;
    end = 12;
  }
  if (row) *row = r;
  if (column) *column = c;
  if (startLine) *startLine = start;
  if (endLine) *endLine = end;
}

void Wcurshape(int startLine, int endLine) {
  // The shape must be saved before the first change, or the caller's new shape would be taken for
  // the start-up one.
  if (cursorDefaultStart == -1) {
    int start = 0, end = 0;
    Wgetcursor(nullptr, nullptr, &start, &end);
    cursorDefaultStart = static_cast<int16_t>(start);
    cursorDefaultEnd = static_cast<int16_t>(end);
  }
  // endLine is ignored in this case: with 6 and 7 saved, (-1, 0) sets 6 and 7.
  if (startLine == -1) {
    startLine = cursorDefaultStart;
    endLine = cursorDefaultEnd;
  }
  pc::biosSetCursorShape(startLine, endLine);
}

void Woverscan(int colour) { pc::biosSetBorder(colour); }

// Bits 4 and 5 of the equipment word hold the initial video mode, and 3 means monochrome: 0x30
// gives 3 and so 1, 0x20 gives 2 and so 0.
int Wismono() { return ((pc::biosEquipment() >> 4) & 3) == 3 ? 1 : 0; }

void Wvideoinit() {
  int mode = 0;
  Wgetmode(&mode, nullptr, nullptr);
  if (mode != kBiosMonoMode) Wsetmode(kColourTextMode);
  Wsetpage(0);
  Wcurshape(kHiddenStart, 0);
}

int Wrawkey() {
  if (pendingScan != 0) {
    int scan = pendingScan;
    pendingScan = 0;
    return scan;
  }
  // The character is in the low byte and the scan code in the high byte. F1 arrives as 0x3B00, so
  // this call returns 0 and the next one returns 59.
  uint16_t key = pc::biosReadKey();
  int ch = key & 0xFF;
  int scan = key >> 8;
  // Keypad *, - and + always count as extended keys, whatever Num Lock says.
  if (scan == 0x37 || scan == 0x4A || scan == 0x4E) ch = 0;
  pendingScan = static_cast<int16_t>(scan);
  if (ch != 0) {
    pendingScan = 0;
    return ch;
  }
  return 0;
}

// A scan code still to be fetched counts as a waiting key, although the BIOS has already given it
// up.
int Wkeywaiting() { return (pendingScan != 0 || pc::biosKeyWaiting()) ? 1 : 0; }

int Wgetkey() {
  for (;;) {
    int ch = Wrawkey();
    if (ch != 0) return ch;
    int scan = Wrawkey();
    // The range check keeps the index inside keyTable. Scan code 59 (F1) gives index 44 and code
    // 331.
    if (scan >= kKeyTableFirstScan && scan < kKeyTableFirstScan + kKeyTableSize) {
      int code = keyTable[scan - kKeyTableFirstScan];
      if (code != 0) return code;
    }
    // A key without a code beeps and the loop reads another, so callers never get 0.
    Wbeep(kRefusedKeyHz, kRefusedKeyMs);
  }
}

void Wbeep(int hz, int ms) { pc::speakerTone(hz, ms); }

int Wrows() { return 25; }

int Wcols() { return 80; }

void resetVideoState() {
  pendingScan = 0;
  cursorDefaultStart = -1;
  cursorDefaultEnd = 0;
}

// Holds one routine: a later call replaces the earlier one, and null removes it.
void WsetShutdown(void (*routine)()) { shutdownRoutine = routine; }

void Werror(const char* message) {
  if (shutdownRoutine) shutdownRoutine();
  // message must not be null, since it is appended to a std::string.
  pc::writeStderr(std::string("ERROR: ") + message + "\n");
  pc::exitProgram(1);
}

}  // namespace qmx
