// The keyboard, the waits and the speaker of the terminal backend. Every
// wait sleeps in poll() on the terminal and on the signals' wake-up pipe:
// no spinning, and a signal that ends the program ends the wait at once.
//
// A tone or a delay is time that must pass. It is owed, and slept in one go
// before anything the player can notice: the next change on the screen, the
// next look at the keyboard or the clock, a bell, a child program. The 1401
// notes of the fanfare are one sleep, and the screen after them still shows
// 1.4 seconds later. When the speaker plays, the notes of such a burst go
// to the audio device back to back, just before the sleep.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "pc/signals.h"
#include "pc/terminal/terminal.h"

namespace qmx::pc {

namespace {

// How long the rest of a key sequence may take to follow its first bytes. A
// terminal sends a sequence at once; a lone Esc is an Esc after this wait.
constexpr int kEscapeWaitMs = 25;

}  // namespace

bool TerminalBackend::waitForEvents(int timeoutMs) {
  struct pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}};
  int ready = poll(watched, 2, timeoutMs);
  handleSignals();
  if (ready <= 0 || !(watched[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return false;
  char bytes[256];
  ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
  if (got > 0) {
    pending_.append(bytes, static_cast<size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // End of input: standard input is closed, or the terminal has gone, and
  // then its hang-up signal may still be on the way. The game is saved as
  // for the signal.
  writeStderr(runHangupHandler());
  TerminalBackend::exit(1);
}

void TerminalBackend::handleSignals() {
  NotedSignals noted = takeSignals();
  if (noted.end) endBySignal(noted.end);
  if (noted.resize && screenUp_) {
    checkSize();
    redrawAll();
  }
}

void TerminalBackend::decodePending(bool complete) {
  while (!pending_.empty()) {
    DecodedKey decoded = decodeKey(pending_, complete, keyInput_);
    if (decoded.kind == DecodedKey::Kind::Incomplete) return;
    if (decoded.kind == DecodedKey::Kind::Key) keys_.push_back(decoded.key);
    pending_.erase(0, decoded.length > 0 ? decoded.length : 1);
  }
}

void TerminalBackend::gatherKeys(int timeoutMs) {
  do {
    bool cutShort = !pending_.empty();
    bool more = waitForEvents(cutShort ? kEscapeWaitMs : timeoutMs);
    decodePending(cutShort && !more);
  } while (keys_.empty() && !pending_.empty());
  // Keys typed at a terminal too small to show the game would act unseen.
  if (tooSmall_) keys_.clear();
}

uint16_t TerminalBackend::readKey() {
  settle();
  flushScreen();
  while (keys_.empty()) gatherKeys(speaker_.rest(Speaker::Clock::now()));
  uint16_t key = keys_.front();
  keys_.pop_front();
  // A key typed once the notice was up: the player has seen it, and the
  // game's own row comes back.
  if (keysBeforeNotice_ > 0) {
    --keysBeforeNotice_;
  } else if (!notice_.empty()) {
    notice_.clear();
    pageChanged_ = true;
  }
  return key;
}

bool TerminalBackend::keyWaiting() {
  settle();
  gatherKeys(0);
  return !keys_.empty();
}

void TerminalBackend::waitForInput() {
  settle();
  flushScreen();
  while (keys_.empty() && !woken_.exchange(false)) gatherKeys(speaker_.rest(Speaker::Clock::now()));
}

void TerminalBackend::wake() {
  woken_ = true;
  wakeWaits();
}

void TerminalBackend::settle() {
  int left = speaker_.settle(Speaker::Clock::now());
  if (left == 0) return;
  do {
    waitForEvents(left);  // keys typed meanwhile wait their turn
  } while ((left = speaker_.settle(Speaker::Clock::now())) > 0);
  // The game goes on once the player can see it again.
  while (tooSmall_) gatherKeys(-1);
}

void TerminalBackend::tone(int hz, int ms) {
  flushScreen();
  // The only tone worth a bell is the error buzz; the others would ring all
  // the time (every refused key, every fanfare note).
  if (bell_ && hz == 100 && screenUp_) {
    settle();
    if (write(STDOUT_FILENO, "\a", 1) < 0) {
      // No bell then.
    }
  }
  speaker_.tone(hz, ms, Speaker::Clock::now());
}

void TerminalBackend::delay(int ms) {
  flushScreen();
  speaker_.delay(ms, Speaker::Clock::now());
}

long TerminalBackend::clockSeconds() {
  settle();
  return static_cast<long>(std::time(nullptr));
}

}  // namespace qmx::pc
