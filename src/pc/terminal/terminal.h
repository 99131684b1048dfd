// The machine as a player meets it: the video page shown in the user's own
// terminal through ncursesw, the terminal's keys turned into PC keys.
//
// Choices the PC leaves open here:
// - Ctrl-C and Ctrl-\ stay signals of the terminal (SIGINT, SIGQUIT), so that
//   they reach the Ctrl-C and Ctrl-Break vectors even while the program is
//   busy and reads no keys. Ctrl-S, Ctrl-Q, Ctrl-V, Ctrl-O and Ctrl-Z are
//   plain keys, as on the PC (no flow control, no suspend).
// - SIGTERM and SIGHUP end the program at its next wait or screen update
//   (a wait for a key ends at once): the hang-up handler saves the game,
//   the terminal is restored, then the signal ends the process as it would
//   have without the game.
// - End of input (the terminal gone, or a closed standard input) ends the
//   program in the same way, with status 1.
// - Texts for the standard streams are held back while the game's screen
//   is up and written once the terminal is the user's again, so that a
//   fatal "ERROR: ..." is readable on the restored screen.
// - No colours, NO_COLOR set, or --mono: a monochrome adapter (mode 7).
// - The speaker plays through the audio device when the program runs on the
//   player's own machine (not over SSH) and a device opens, or with --sound
//   wherever one opens; never with --mute. Otherwise it is silent, and tones
//   keep their durations. The device is the program's to open (pc/sdl/audio.h:
//   the terminal program loads its sound module, the window edition has SDL).
// - QMX_BELL set (and not 0): the error buzz (100 Hz) rings the terminal
//   bell, whether the speaker plays or not.
// - A client's status line is shown on the row below the picture when the
//   terminal has one, and in the terminal's title when it has one (the
//   title found is put back at the end, where the terminal keeps titles).
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pc/heldstreams.h"
#include "pc/options.h"
#include "pc/pc.h"
#include "pc/sdl/audio.h"
#include "pc/sound/speaker.h"
#include "pc/terminal/keys.h"
#include "pc/terminal/look.h"
#include "pc/terminal/paint.h"
#include "pc/videobios.h"

struct screen;  // ncurses' SCREEN

namespace qmx::pc {

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal of the standard input and output; a terminal
  // that cannot be used ends the program with a message and status 1. The
  // speaker's output comes from openSound, when the options want one.
  TerminalBackend(const HostOptions& options, SoundOpener openSound);
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // The adapter is shown at the next wait; a terminal has no border around
  // the text area.
  void videoChanged(int first, int count) override;
  bool monochrome() const override { return display_ == Display::Mono; }

  uint16_t readKey() override;
  bool keyWaiting() override;

  void tone(int hz, int ms) override;
  void delay(int ms) override;
  long clockSeconds() override;

  const char* getEnv(const char* name) override;
  int runProgram(const char* program) override;

  void writeStdout(const std::string& text) override;
  void writeStderr(const std::string& text) override;
  [[noreturn]] void exit(int status) override;
  // Shown on the bottom row, over the game's, until the player's next key
  // (one typed ahead before it came does not count).
  void notice(const std::string& line) override;

  void waitForInput() override;
  void wake() override;
  void showStatus(const std::string& text) override;

 private:
  // screen.cpp: taking the terminal, and the display.
  void takeTerminal(bool mono);
  void redrawAll();
  void clearTerminal();
  void flushScreen();
  // The page as the terminal is to show it: the video page, with the
  // notice over its bottom row while there is one.
  const uint8_t* shownPage();
  void showCursor(bool visible);
  void checkSize();
  void handBackScreen();
  void paintStatus();

  // input.cpp: keys, waits and signals.
  bool waitForEvents(int timeoutMs);
  void handleSignals();
  void decodePending(bool complete);
  void gatherKeys(int timeoutMs);
  // Sleeps the tones and delays owed (see Speaker).
  void settle();

  // terminal.cpp: handing the terminal over and back.
  void releaseTerminal();
  [[noreturn]] void endBySignal(int signal);

  ::screen* screen_ = nullptr;
  bool screenUp_ = false;
  bool haveOriginalModes_ = false;
  struct termios originalModes_ = {};
  Display display_ = Display::Mono;
  bool tooSmall_ = false;
  ScreenPainter painter_;
  bool pageChanged_ = false;     // the video page has changes not yet shown
  std::string notice_;           // over the bottom row until the next key, or ""
  size_t keysBeforeNotice_ = 0;  // keys typed ahead of it, still to be read
  std::vector<uint8_t> noticePage_;
  int cursorShown_ = -1;  // whether the terminal shows its cursor; -1: not known
  int placedRow_ = -1;    // where the cursor was last shown
  int placedCol_ = -1;

  const VideoBiosState& bios_ = videoAdapter();  // what the terminal shows

  KeyInput keyInput_ = {true, KeyDialect::Xterm};
  std::string pending_;        // bytes read that do not yet make a key
  std::deque<uint16_t> keys_;  // keys decoded, not yet read by the program
  bool bell_ = false;
  Speaker speaker_;
  std::atomic<bool> woken_ = false;

  std::string status_;      // the client's status line
  std::string titleStart_;  // what sets the terminal's title, and ends it; empty: no title
  std::string titleEnd_;
  bool titleSaved_ = false;  // the terminal keeps the title found, to be put back

  HeldStreams streams_;
};

// Installs the terminal backend for the game and returns it (owned by pc/).
TerminalBackend* installTerminal(const HostOptions& options, SoundOpener openSound);

}  // namespace qmx::pc
