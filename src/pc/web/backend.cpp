#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <memory>
#include <string>

#include "pc/display/raster.h"
#include "pc/pc.h"
#include "pc/sound/speaker.h"
#include "pc/waits.h"
#include "pc/web/audio.h"
#include "pc/web/keys.h"
#include "pc/web/painter.h"
#include "pc/web/screenwait.h"
#include "pc/web/web.h"

namespace qmx::pc {

namespace {

using Clock = Speaker::Clock;

// The keyboard buffer: keys typed faster than the program reads them wait
// here, but a key held down for ever does not fill the memory.
constexpr size_t kMostKeysAhead = 256;
// The time past which a program that keeps drawing without waiting lets
// the page show what it drew.
constexpr auto kLongestBusy = std::chrono::milliseconds(100);
// Silence before a fresh stream of tones: the page's timers are late by a
// few milliseconds, and its audio takes blocks of 128 samples.
constexpr int kSoundLeadMs = 30;

// The JavaScript in these macros keeps its own layout.
// clang-format off
// Waits until a key comes or ms milliseconds have passed (for ever when
// ms < 0), giving the browser back meanwhile.
EM_ASYNC_JS(void, waitForKey, (double ms), { await Module.qmxWaitForKey(ms); });
// The page calls qmx_blink in ms milliseconds (never when ms < 0), if the
// program still waits for a key then: the cursor blinks without waking it.
EM_JS(void, blinkCursorIn, (double ms), { Module.qmxBlinkCursorIn(ms); });
// Stores the files of the page's folder changed since they were last stored
// in the browser's storage; returns when they are.
EM_ASYNC_JS(void, storeFolder, (), { await Module.qmxStoreFolder(); });
// The same, while the program goes on.
EM_JS(void, storeFolderMeanwhile, (), { Module.qmxStoreFolder(); });
// The page tells the program the size of its screen (qmx_screen_size).
EM_JS(void, askScreenSize, (), { Module.qmxFitScreen(); });
EM_JS(void, logTone, (int hz, int ms), { Module.qmxLogTone(hz, ms); });
EM_JS(void, keyArrived, (), { Module.qmxKeyArrived(); });
EM_JS(void, showMessage, (const char* text), { Module.qmxMessage(UTF8ToString(text)); });
EM_JS(void, showStatusLine, (const char* text), { Module.qmxStatus(UTF8ToString(text)); });
// What the screen waits for (ScreenWait): the page's touch keys follow it.
EM_JS(void, showScreenWait, (const char* kind, const char* letters), {
  Module.qmxScreenWaits(UTF8ToString(kind), UTF8ToString(letters));
});
EM_JS(void, programEnded, (int status, const char* text), { Module.qmxEnded(status, UTF8ToString(text)); });
// The program is over: it waits for ever, its stack given back to the
// browser, so that nothing of it runs again and nothing is thrown through
// the page's event handlers.
EM_ASYNC_JS(void, stopForEver, (), { await new Promise(function() {}); });
// clang-format on

class WebBackend : public Backend {
 public:
  explicit WebBackend(const WebOptions& options)
      : monochrome_(options.monochrome),
        speaker_(pageAudio(), kSoundLeadMs),
        clock_(options.clockSeconds),
        start_(Clock::now()),
        lastYield_(start_) {}

  void videoChanged(int, int) override {
    settle();
    ++generation_;
    // A program that draws for long without waiting lets the page show it.
    if (Clock::now() - lastYield_ > kLongestBusy) {
      present();
      emscripten_sleep(0);
      lastYield_ = Clock::now();
    }
  }
  // A new mode or cursor is a new picture; the canvas has no border.
  void adapterChanged(AdapterChange what) override {
    if (what != AdapterChange::Border) ++generation_;
  }
  bool monochrome() const override { return monochrome_; }

  uint16_t readKey() override {
    settle();
    while (keys_.empty()) sleep();
    const uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool keyWaiting() override {
    settle();
    return !keys_.empty();
  }

  void tone(int hz, int ms) override {
    logTone(hz, ms);
    speaker_.tone(hz, ms, Clock::now());
  }
  void delay(int ms) override { speaker_.delay(ms, Clock::now()); }
  long clockSeconds() override {
    settle();
    return clock_ ? *clock_ : static_cast<long>(std::time(nullptr));
  }

  // No environment, and no program but the built-in command interpreter.
  const char* getEnv(const char*) override { return nullptr; }
  int runProgram(const char*) override { return -1; }
  bool hasCommandInterpreter() const override { return false; }

  void writeStdout(const std::string& text) override { showMessage(text.c_str()); }
  void writeStderr(const std::string& text) override {
    stderr_ += text;
    showMessage(text.c_str());
  }
  [[noreturn]] void exit(int status) override {
    settle();
    present();
    storeFolder();
    programEnded(status, stderr_.c_str());
    stopForEver();
    std::abort();  // never reached
  }

  // A tab can be closed at any moment, with no chance to save.
  bool endsWithoutWarning() const override { return true; }
  void diskChanged() override { storeFolder(); }

  void waitForInput() override {
    settle();
    while (keys_.empty() && !woken_) sleep();
    woken_ = false;
  }
  void wake() override {
    woken_ = true;
    keyArrived();
  }
  void showStatus(const std::string& text) override { showStatusLine(text.c_str()); }

  // A key from the page's keyboard, or one of its touch keys.
  WebKeyAction::Kind keyDown(const WebKeyEvent& event) {
    const WebKeyAction action = webKeyDown(event);
    if (action.kind == WebKeyAction::Kind::Key) {
      if (keys_.size() < kMostKeysAhead) keys_.push_back(action.key);
      keyArrived();
    } else if (action.kind == WebKeyAction::Kind::CtrlC) {
      raiseCtrlC();
    } else if (action.kind == WebKeyAction::Kind::CtrlBreak) {
      raiseCtrlBreak();
    }
    return action.kind;
  }

  // The page's timer for the cursor's blink, while the program waits for a
  // key: shows the new phase; answers when to come again (never when < 0).
  double blinkCursor() {
    present();
    const double now = displayMs();
    return blinksShown(machineScreenshot()).cursor ? nextBlinkChangeAt(now) - now : -1;
  }

  // The canvas the player sees has this many pixels.
  void resizeScreen(int width, int height) { painter_.resize(width, height); }

 private:
  // Lets the program's tones and delays take their time.
  void settle() {
    while (int left = speaker_.settle(Clock::now())) {
      present();
      emscripten_sleep(static_cast<unsigned>(left));
      lastYield_ = Clock::now();
    }
  }

  // Asleep until a key comes (or a wake-up, which comes as one), or the
  // text's blink shows something else; the page blinks the cursor meanwhile.
  void sleep() {
    present();
    tellScreenWait();
    // What the program wrote without telling (a journal's records) is kept
    // by the time the player could close the tab.
    storeFolderMeanwhile();
    const BlinksShown blinks = blinksShown(machineScreenshot());
    const double now = displayMs();
    blinkCursorIn(blinks.cursor ? nextBlinkChangeAt(now) - now : -1);
    waitForKey(blinks.text ? nextTextBlinkChangeAt(now) - now : -1);
    lastYield_ = Clock::now();
  }

  // The page is told when the screen waits for something else.
  void tellScreenWait() {
    ScreenWait wait = screenWait(machineScreenshot());
    if (wait == screenWait_) return;
    screenWait_ = std::move(wait);
    showScreenWait(screenWait_->name(), screenWait_->letters.c_str());
  }

  double displayMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

  void present() {
    const Screenshot shot = machineScreenshot();
    painter_.show(shot, blinkMatters(shot) ? blinkPhaseAt(displayMs()) : BlinkPhase{}, generation_);
  }

  bool monochrome_;
  std::deque<uint16_t> keys_;
  Speaker speaker_;
  std::optional<long> clock_;
  std::string stderr_;
  Clock::time_point start_;
  Clock::time_point lastYield_;
  uint64_t generation_ = 1;
  PagePainter painter_;
  bool woken_ = false;
  std::optional<ScreenWait> screenWait_;
};

WebBackend* page = nullptr;

}  // namespace

void installWeb(const WebOptions& options) {
  page = static_cast<WebBackend*>(installBackend(std::make_unique<WebBackend>(options)));
  askScreenSize();
}

}  // namespace qmx::pc

// The page's key handler: what the key was (WebKeyAction::Kind: 0 when the
// browser may have it, 4 for the page's full screen).
extern "C" EMSCRIPTEN_KEEPALIVE int qmx_key(const char* code, const char* key, int modifiers) {
  using qmx::pc::page;
  if (!page) return 0;
  qmx::pc::WebKeyEvent event{code,
                             key,
                             {.shift = (modifiers & 1) != 0,
                              .ctrl = (modifiers & 2) != 0,
                              .alt = (modifiers & 4) != 0,
                              .capsLock = (modifiers & 16) != 0},
                             (modifiers & 8) != 0};
  return static_cast<int>(page->keyDown(event));
}

// One of the page's touch keys, or a character typed on the device's own
// keyboard, by its name in the key scripts' notation: as the key handler.
extern "C" EMSCRIPTEN_KEEPALIVE int qmx_touch_key(const char* name) {
  using qmx::pc::page;
  const std::optional<qmx::pc::WebKeyEvent> event = qmx::pc::touchKeyEvent(name);
  return page && event ? static_cast<int>(page->keyDown(*event)) : 0;
}

// The page's timer for the cursor's blink (Module.qmxBlinkCursorIn), while
// the program waits for a key: when to come again, or below zero.
extern "C" EMSCRIPTEN_KEEPALIVE double qmx_blink() { return qmx::pc::page ? qmx::pc::page->blinkCursor() : -1; }

// The canvas the player sees has this many pixels (at its start and after
// every change of the page's size).
extern "C" EMSCRIPTEN_KEEPALIVE void qmx_screen_size(int width, int height) {
  if (qmx::pc::page) qmx::pc::page->resizeScreen(width, height);
}
