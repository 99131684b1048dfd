// The window's events, waits and keyboard. Every wait sleeps in SDL's
// event wait, woken by the next event, the next change of blink phase that
// shows, or a signal (a watcher thread turns the signals' wake-up pipe into
// an event): no spinning.
//
// A tone or a delay is time the program must let pass. The speaker keeps
// it (pc/sound/speaker.h), and it is slept in one go before anything the
// player can notice: the next change of the picture, the next look at the
// keyboard or the clock. Meanwhile the window goes on showing what it
// showed, blinking, and answering: keys typed wait their turn, the picture
// is drawn again when the window asks, Alt-Enter, Print Screen and the
// close button work, and signals are answered.
#include <ctime>
#include <vector>

#include "pc/keyboard.h"
#include "pc/signals.h"
#include "pc/waits.h"
#include "pc/window/window.h"

namespace qmx::pc {

void WindowBackend::waitForEvents(int timeoutMs) {
  SDL_Event event;
  int got = timeoutMs < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeoutMs);
  while (got) {
    handleEvent(event);
    got = SDL_PollEvent(&event);
  }
  handleEnds();
}

void WindowBackend::handleEvent(const SDL_Event& event) {
  std::vector<KeyAction> actions;
  switch (event.type) {
    case SDL_KEYDOWN:
      keyboard_.keyDown(event.key.keysym.scancode, event.key.keysym.sym, event.key.keysym.mod, &actions);
      break;
    case SDL_KEYUP:
      keyboard_.keyUp(event.key.keysym.scancode, &actions);
      break;
    case SDL_TEXTINPUT:
      keyboard_.text(event.text.text, &actions);
      break;
    case SDL_QUIT:
      // The close button: the quit question, where the program can ask it.
      keyboard_.otherEvent();
      if (closeLeaves_) leave();
      if (!insideCriticalError()) keys_.push_back(biosKey({usScanCode('x')}, {.alt = true}));
      break;
    case SDL_WINDOWEVENT:
      keyboard_.otherEvent();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) layOut();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) presentNeeded_ = true;
      break;
    case SDL_SYSWMEVENT:
      noteSystemEvent(event);
      break;
    default:
      keyboard_.otherEvent();
      break;
  }
  for (const KeyAction& action : actions) {
    switch (action.kind) {
      case KeyAction::Kind::Key:
        keys_.push_back(action.key);
        break;
      case KeyAction::Kind::CtrlC:
        raiseCtrlC();
        break;
      case KeyAction::Kind::CtrlBreak:
        raiseCtrlBreak();
        break;
      case KeyAction::Kind::PrintScreen:
        savePicture();
        break;
      case KeyAction::Kind::ToggleFullscreen:
        toggleFullscreen();
        break;
    }
  }
}

void WindowBackend::handleEnds() {
  if (ending()) return;
  if (displayLost()) endByLostDisplay("the window was closed by force");
  NotedSignals noted = takeSignals();
  if (noted.end) endBySignal(noted.end);
}

void WindowBackend::videoChanged(int, int) {
  // Shown at the next wait, after the time owed; an end asked for from
  // outside is answered even while the program is busy.
  handleEnds();
}

uint16_t WindowBackend::readKey() {
  settle();
  while (keys_.empty()) {
    showProgram();
    waitForEvents(soonerWait(msToNextBlink(), speaker_.rest(Clock::now())));
  }
  uint16_t key = keys_.front();
  keys_.pop_front();
  return key;
}

bool WindowBackend::keyWaiting() {
  settle();
  waitForEvents(0);
  return !keys_.empty();
}

void WindowBackend::waitForInput() {
  settle();
  while (keys_.empty() && !woken_.exchange(false)) {
    showProgram();
    waitForEvents(soonerWait(msToNextBlink(), speaker_.rest(Clock::now())));
  }
}

void WindowBackend::wake() {
  woken_ = true;
  // The signal watcher turns it into an event that ends SDL's wait.
  wakeWaits();
}

void WindowBackend::settle() {
  while (int left = speaker_.settle(Clock::now())) {
    showDrawn();
    waitForEvents(soonerWait(left, msToNextBlink()));
  }
}

void WindowBackend::tone(int hz, int ms) {
  showProgram();
  speaker_.tone(hz, ms, Clock::now());
}

void WindowBackend::delay(int ms) {
  showProgram();
  speaker_.delay(ms, Clock::now());
}

long WindowBackend::clockSeconds() {
  settle();
  return static_cast<long>(std::time(nullptr));
}

}  // namespace qmx::pc
