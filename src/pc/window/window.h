// The machine in a window of its own (SDL2): the video page shown as a VGA
// showed it in text mode, the keyboard from SDL's key events.
//
// Choices the PC leaves open here:
// - The picture is 720 x 400, shown at the 4:3 shape of a CRT (or with
//   square pixels, --no-aspect), as large as the window allows, centred.
//   Alt-Enter switches between the window and the full screen. The mouse
//   pointer is hidden over the window: the game has no use for it.
// - The window draws only when what it shows changes: the page, the
//   cursor, or a blink phase that shows somewhere. Waits sleep in SDL's
//   event wait until the next event or the next change of blink phase.
// - The close button asks the program's own quit question: it types Alt-X,
//   to which every key wait of the program answers with the question. While
//   the critical-error box waits for its answer it does nothing.
// - Print Screen saves the picture as QMX00001.PNG, QMX00002.PNG, ... in the
//   current directory, never over a file; the program sees no key.
// - Ctrl-C and Ctrl-Break (Ctrl with Pause or Scroll Lock) reach the
//   program's handlers and give no key, as in the terminal. SIGINT and
//   SIGQUIT from the terminal that started the program do the same;
//   SIGTERM and SIGHUP end it as they end the terminal edition, after the
//   hang-up handler has had its say.
// - The speaker sounds through SDL's audio unless --mute is given; with no
//   audio device the game is silent, which is no error.
// - The OS shell is the built-in command interpreter, on the video page;
//   the program's standard output goes onto the page as DOS puts it there.
//   Texts for the standard error stream are held back while the window is
//   open and written once it has closed, so that a fatal "ERROR: ..." is
//   written after the window has gone.
// - As a client of a game server (--join) the title bar shows the client's
//   status line, and the close button leaves, as a hang-up does: the game
//   goes on at the server and waits for the player.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "pc/display/raster.h"
#include "pc/heldstreams.h"
#include "pc/options.h"
#include "pc/pc.h"
#include "pc/sdl/subsystem.h"
#include "pc/sound/speaker.h"
#include "pc/videobios.h"
#include "pc/window/keys.h"
#include "pc/window/layout.h"

namespace qmx::pc {

class WindowBackend : public Backend {
 public:
  // Opens the window; a host that cannot show one ends the program with a
  // message and status 1.
  explicit WindowBackend(const HostOptions& options);
  ~WindowBackend() override;
  WindowBackend(const WindowBackend&) = delete;
  WindowBackend& operator=(const WindowBackend&) = delete;

  void videoChanged(int first, int count) override;
  void setMode(int mode) override;
  int mode() const override { return bios_.mode; }
  void setCursorPos(int row, int column) override;
  void cursorPos(int* row, int* column) const override;
  void setCursorShape(int startLine, int endLine) override;
  void cursorShape(int* startLine, int* endLine) const override;
  void setBorder(int) override {}
  bool monochrome() const override { return monochrome_; }

  uint16_t readKey() override;
  bool keyWaiting() override;

  void tone(int hz, int ms) override;
  void delay(int ms) override;
  long clockSeconds() override;

  const char* getEnv(const char* name) override;
  int runProgram(const char* program) override;
  // A window has no terminal to lend a command interpreter.
  bool hasCommandInterpreter() const override { return false; }

  void writeStdout(const std::string& text) override;
  void writeStderr(const std::string& text) override;
  [[noreturn]] void exit(int status) override;

  void waitForInput() override;
  void wake() override;
  void showStatus(const std::string& text) override;

 private:
  using Clock = std::chrono::steady_clock;

  // picture.cpp: the window and what it shows.
  void openWindow(const HostOptions& options);
  void closeDisplay();
  void layOut();
  void show();
  void drawPicture(const Screenshot& shot, BlinkPhase phase);
  void present();
  int msToNextBlink() const;
  void savePicture();
  void toggleFullscreen();

  // events.cpp: events, waits and the keyboard.
  void waitForEvents(int timeoutMs);
  void handleEvent(const SDL_Event& event);
  void handleSignals();
  void settle();

  // window.cpp: the end.
  void closeWindow();
  [[noreturn]] void endBySignal(int signal);
  [[noreturn]] void leave();

  bool monochrome_;
  bool squarePixels_;
  bool closeLeaves_;  // the close button leaves, rather than ask the program's quit question
  VideoBiosState bios_;

  std::unique_ptr<SdlSubsystem> video_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* native_ = nullptr;     // the 720 x 400 picture
  SDL_Texture* prescaled_ = nullptr;  // enlarged by whole pixels, then scaled smoothly
  Size prescale_ = {0, 0};
  Rect shownAt_ = {0, 0, 0, 0};
  int maxTexture_ = 0;
  Clock::time_point displayStart_;
  Picture picture_;

  // What the window shows, to tell when it must draw again.
  bool pageChanged_ = true;
  bool presentNeeded_ = true;
  VideoBiosState drawnBios_;
  BlinkPhase drawnPhase_;

  KeyboardInput keyboard_;
  std::deque<uint16_t> keys_;  // keys typed, not yet read by the program
  Speaker speaker_;            // the tones, and the time the program owes
  std::atomic<bool> woken_ = false;

  Uint32 wakeEvent_ = 0;  // pushed by the signal watcher to end a wait, for a signal or wake()
  std::thread signalWatcher_;
  int stopWatcher_[2] = {-1, -1};
  bool ending_ = false;

  HeldStreams streams_;
};

// Installs the window backend for the game and returns it (owned by pc/).
WindowBackend* installWindow(const HostOptions& options);

}  // namespace qmx::pc
