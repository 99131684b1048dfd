// qmx-termprobe: the terminal backend on its own, for trying it by hand and
// for the tmux tests. It paints every character and colour, then shows each
// key as the keyboard BIOS gives it.
//   Esc Esc  quit (status 0)          F7   show or hide the cursor
//   F8       error buzz (100 Hz)      F9   run COMSPEC, then repaint
//   F10      fatal error (status 1)   Ctrl-C, Ctrl-\: counted
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"
#include "pc/sdl/audio.h"
#include "pc/terminal/terminal.h"

namespace {

using namespace qmx::pc;

volatile sig_atomic_t ctrlCCount = 0;
volatile sig_atomic_t ctrlBreakCount = 0;

void onCtrlC() { ctrlCCount = ctrlCCount + 1; }
void onCtrlBreak() { ctrlBreakCount = ctrlBreakCount + 1; }

uint8_t pattern[2 * kVideoCells];

void put(int row, int column, const char* text, uint8_t attribute) {
  for (; *text && column < kVideoCols; ++text, ++column) {
    uint8_t* cell = pattern + 2 * (row * kVideoCols + column);
    cell[0] = static_cast<uint8_t>(*text);
    cell[1] = attribute;
  }
}

void show() {
  std::memcpy(videoMemory(), pattern, sizeof pattern);
  videoChanged(0, kVideoCells);
}

void paintPattern() {
  for (int cell = 0; cell < kVideoCells; ++cell) {
    pattern[2 * cell] = ' ';
    pattern[2 * cell + 1] = 0x07;
  }
  char line[81];
  int mode = 0;
  biosGetMode(&mode, nullptr, nullptr);
  std::snprintf(line, sizeof line, " qmx-termprobe  pid %-8d mode %d  %s", static_cast<int>(getpid()), mode,
                backend()->monochrome() ? "mono" : "colour");
  put(0, 0, line, 0x1F);
  // Every character code: 8 rows of 32, after a hex label.
  for (int row = 0; row < 8; ++row) {
    std::snprintf(line, sizeof line, "%02X", row * 32);
    put(2 + row, 0, line, 0x07);
    for (int column = 0; column < 32; ++column) {
      uint8_t* cell = pattern + 2 * ((2 + row) * kVideoCols + 4 + column);
      cell[0] = static_cast<uint8_t>(row * 32 + column);
      cell[1] = 0x07;
    }
  }
  // Every foreground on every background, each cell named by its attribute.
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      auto attribute = static_cast<uint8_t>(background << 4 | foreground);
      std::snprintf(line, sizeof line, "%02X", attribute);
      put(11 + background, 4 + 3 * foreground, line, attribute);
    }
  }
  put(19, 4, "BLINK", 0x8E);
  put(19, 10, "UNDER", 0x01);
  put(19, 16, "REVERSE", 0x70);
  put(19, 24, "BRIGHT", 0x0F);
  put(19, 31, "HIDDEN", 0x00);
  put(24, 0, "Esc Esc quit  F7 cursor  F8 buzz  F9 shell  F10 fatal", 0x70);
}

void showKey(int count, uint16_t key, int childStatus) {
  char line[81];
  std::snprintf(line, sizeof line, "key #%d: %04X  ctrl-c %d  ctrl-break %d  child %d      ", count, key,
                static_cast<int>(ctrlCCount), static_cast<int>(ctrlBreakCount), childStatus);
  put(21, 0, line, 0x0E);
}

}  // namespace

int main() {
  installTerminal({}, loadSdlAudioModule);
  setCtrlCVector(onCtrlC);
  setCtrlBreakVector(onCtrlBreak);
  biosSetCursorShape(32, 0);
  paintPattern();
  show();

  bool cursorShown = false;
  int childStatus = 0;
  uint16_t previous = 0;
  for (int count = 1;; ++count) {
    uint16_t key = biosReadKey();
    if (key == 0x011B && previous == 0x011B) exitProgram(0);
    previous = key;
    switch (key) {
      case 0x4100:  // F7
        cursorShown = !cursorShown;
        biosSetCursorPos(21, 0);
        biosSetCursorShape(cursorShown ? 6 : 32, cursorShown ? 7 : 0);
        break;
      case 0x4200:  // F8
        speakerTone(100, 100);
        break;
      case 0x4300:  // F9: as the game's OS shell does it
        for (int cell = 0; cell < kVideoCells; ++cell) {
          videoMemory()[2 * cell] = ' ';
          videoMemory()[2 * cell + 1] = 0x07;
        }
        videoChanged(0, kVideoCells);
        writeStdout("Type EXIT to return to the probe ...");
        childStatus = dosExec(dosGetEnv("COMSPEC"));
        break;
      case 0x4400:  // F10
        writeStderr("ERROR: probe fatal\n");
        exitProgram(1);
    }
    showKey(count, key, childStatus);
    show();
  }
}
