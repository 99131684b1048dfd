// The machine in a window of its own (SDL2): the video page shown as a VGA
// showed it in text mode, the keyboard from SDL's key events.
//
// Choices the PC leaves open here:
// - The picture is 720 x 400, shown at the 4:3 shape of a CRT (or with
//   square pixels, --no-aspect), as large as the window allows, centred.
//   Alt-Enter switches between the window and the full screen. The mouse
//   pointer is hidden over the window: the game has no use for it.
// - The window draws only the cells that change (the page, the cursor, or a
//   blink phase that shows there), and only once the time the program owes
//   for its tones and delays has passed: a tone ends before the screen
//   changes, as on the PC. Waits sleep in SDL's event wait until the next
//   event, the next change of blink phase that shows, or the end of the
//   time owed; the window answers its events meanwhile. Where OpenGL is
//   drawn by the CPU, SDL's software renderer draws the window instead.
// - The close button asks the program's own quit question: it types Alt-X,
//   to which every key wait of the program answers with the question. While
//   the critical-error box waits for its answer it does nothing.
// - Print Screen saves the picture as QMX00001.PNG, QMX00002.PNG, ... in the
//   current directory, never over a file; the program sees no key.
// - Ctrl-C and Ctrl-Break (Ctrl with Pause or Scroll Lock) reach the
//   program's handlers and give no key, as in the terminal. SIGINT and
//   SIGQUIT from the terminal that started the program do the same;
//   SIGTERM and SIGHUP end it as they end the terminal edition, after the
//   hang-up handler has had its say. A window destroyed by force, or a
//   display gone, is a hang-up (lostdisplay.cpp).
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

#include <array>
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

  // The adapter is shown at the next wait; the picture has no border.
  void videoChanged(int first, int count) override;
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
  Screenshot programShot() const;
  BlinkPhase blinkPhaseNow() const;
  // Shows the program's page and cursor, once the time it owes has passed
  // if they changed.
  void showProgram();
  // Shows what is shown already, at the blink phase of now.
  void showDrawn();
  void show(const Screenshot& shot);
  // Hands the block's cells of the picture to the texture, enlarged.
  void enlarge(CellRect block);
  void present();
  // Milliseconds to the next change of blink phase that changes the
  // picture; -1 when none will.
  int msToNextBlink() const;
  void savePicture();
  void toggleFullscreen();

  // events.cpp: events, waits and the keyboard.
  void waitForEvents(int timeoutMs);
  void handleEvent(const SDL_Event& event);
  // Ends the program when a signal or a lost display asks for it.
  void handleEnds();
  void settle();

  // lostdisplay.cpp: a window closed by force, a display gone.
  void holdXErrors();
  void watchDisplay();
  void unwatchDisplay();
  void noteSystemEvent(const SDL_Event& event);
  bool displayLost() const;
  [[noreturn]] void endByLostDisplay(const char* what);

  // window.cpp: the end.
  void closeWindow();
  [[noreturn]] void endBySignal(int signal);
  [[noreturn]] void leave();
  bool ending() const { return endSignal_ != 0 || exitStatus_ >= 0; }

  bool monochrome_;
  bool squarePixels_;
  bool closeLeaves_;                             // the close button leaves, rather than ask the program's quit question
  const VideoBiosState& bios_ = videoAdapter();  // what the window shows

  std::unique_ptr<SdlSubsystem> video_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* enlarged_ = nullptr;  // the picture enlarged by whole pixels, then scaled smoothly
  Size prescale_ = {0, 0};
  Rect shownAt_ = {0, 0, 0, 0};
  bool coversOutput_ = false;  // the picture leaves no border
  int maxTexture_ = 0;
  Clock::time_point displayStart_;

  // What the window shows: the page, cursor and blink phase it was drawn
  // from, its picture, and the cells still to hand to the texture.
  std::array<uint8_t, 2 * kVideoCells> drawnPage_{};
  Screenshot drawn_ = {drawnPage_.data(), false, 0, 0, 32, 0};
  BlinkPhase drawnPhase_;
  bool drawnYet_ = false;
  Picture picture_ = Picture(static_cast<size_t>(kPictureWidth) * kPictureHeight * 3);
  CellRect toEnlarge_ = kWholePage;
  bool presentNeeded_ = true;

  KeyboardInput keyboard_;
  std::deque<uint16_t> keys_;  // keys typed, not yet read by the program
  Speaker speaker_;            // the tones, and the time the program owes
  std::atomic<bool> woken_ = false;

  Uint32 wakeEvent_ = 0;  // pushed by the signal watcher to end a wait, for a signal or wake()
  std::thread signalWatcher_;
  int stopWatcher_[2] = {-1, -1};
  int endSignal_ = 0;    // the signal the program is ending by
  int exitStatus_ = -1;  // the status it is ending with

  HeldStreams streams_;
};

// Installs the window backend for the game and returns it (owned by pc/).
WindowBackend* installWindow(const HostOptions& options);

}  // namespace qmx::pc
