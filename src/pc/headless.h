// The headless machine: no display, no keyboard, no speaker. Keys come from a
// script, the video page is read back as text and attributes, tones and
// delays are logged on a virtual clock, and file faults can be injected. Used
// by the tests and the tools.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pc/pc.h"
#include "pc/videobios.h"

namespace qmx::pc {

// The program waited for a key that the script does not have. The message
// shows the screen it waited on.
class KeyScriptExhausted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HeadlessOptions {
  // A monochrome adapter (equipment word says 80x25 mono, mode 7) instead of
  // a colour one (mode 3).
  bool monochrome = false;
  std::map<std::string, std::string> environment = {{"COMSPEC", "/bin/sh"}};
  long clockSeconds = 0;
  // The host may end the program without warning, as a browser tab does.
  bool endsWithoutWarning = false;
  // A host with a command interpreter of its own, whose runs are only
  // recorded (programsRun); without one, the built-in interpreter runs, as
  // in the window and the browser page.
  bool commandInterpreter = true;
};

// A tone the program sounded on the speaker.
struct Tone {
  int hz;
  int ms;
};

class HeadlessBackend : public Backend {
 public:
  using Tone = ::qmx::pc::Tone;

  explicit HeadlessBackend(const HeadlessOptions& options = {});

  // Appends keys to the script. Plain text is typed as it stands; names go
  // in braces: "{Enter}8{Enter}{Esc}John{Enter}{Alt-X}y", "{{" types a brace.
  // "{Ctrl-C}" and "{Ctrl-Break}" are not keys: when the program's keyboard
  // reads reach them they run the Ctrl-C / Ctrl-Break vector. "{Hangup}"
  // there ends the program as a hang-up does (see hangUpAt). Throws
  // std::invalid_argument for an unknown name, leaving the script unchanged.
  void pushKeys(std::string_view script);
  // Keys and events of the script not yet reached.
  size_t scriptLeft() const { return script_.size(); }
  // Where keys come from once the script is used up: the program's next key
  // read calls the source instead of failing. The source is asked only when
  // the program waits for a key, never by keyWaiting, so its keys arrive as
  // if typed after the screen was shown. An empty source restores the failure.
  using KeySource = std::function<uint16_t()>;
  void setKeySource(KeySource source) { keySource_ = std::move(source); }

  // The video page: 25 lines of 80 characters in UTF-8, trailing blanks kept.
  std::vector<std::string> screenLines() const;
  std::string screenText() const;
  // 25 lines of 160 upper-case hex digits, two per cell's attribute.
  std::vector<std::string> attributeLines() const;
  uint8_t charAt(int row, int col) const;
  uint8_t attrAt(int row, int col) const;
  // The cursor and the border, as the BIOS set them (videoAdapter()).
  void cursorPos(int* row, int* column) const;
  void cursorShape(int* startLine, int* endLine) const;
  int border() const { return videoAdapter().border; }

  const std::vector<Tone>& tones() const { return tones_; }
  void clearTones() { tones_.clear(); }
  // Milliseconds of tones and delays so far; no real time passes.
  long long elapsedMs() const { return elapsedMs_; }
  void setClock(long seconds) { clock_ = seconds; }

  void setEnv(const std::string& name, const std::string& value) { environment_[name] = value; }
  void unsetEnv(const std::string& name) { environment_.erase(name); }
  const std::vector<std::string>& programsRun() const { return programsRun_; }
  // The status the next child programs return; -1 means they cannot start.
  void setProgramResult(int status) { programResult_ = status; }

  // The host ends the program from outside at the count-th wait or screen
  // update from now (a change of the page shown, a key read or check, a
  // tone, a delay), where a real host would see its hang-up: the hang-up
  // handler runs, its line goes to the standard error stream, and the
  // program exits with kHangupStatus. 0 never ends it.
  void hangUpAt(long count) { hangupCountdown_ = count; }

  // The next file request of this kind fails as a device error with this
  // DOS critical-error code. Throws std::invalid_argument for a request that
  // is not faultable (kFileRequestTable), which would never fail so.
  void injectFault(FileOp op, int dosCode);

  // The line last given to showStatus.
  const std::string& statusText() const { return status_; }

  const std::string& stdoutText() const { return stdout_; }
  const std::string& stderrText() const { return stderr_; }
  // The status passed to exitProgram, or -1 when it was not called.
  int exitStatus() const { return exitStatus_; }

  // Backend
  void videoChanged(int first, int count) override;
  bool monochrome() const override { return monochrome_; }
  uint16_t readKey() override;
  bool keyWaiting() override;
  void tone(int hz, int ms) override;
  void delay(int ms) override;
  long clockSeconds() override { return clock_; }
  const char* getEnv(const char* name) override;
  int runProgram(const char* program) override;
  void writeStdout(const std::string& text) override { stdout_ += text; }
  void writeStderr(const std::string& text) override { stderr_ += text; }
  [[noreturn]] void exit(int status) override;
  int injectedFault(FileOp op) override;
  bool endsWithoutWarning() const override { return endsWithoutWarning_; }
  bool hasCommandInterpreter() const override { return commandInterpreter_; }
  // No real time passes: a wait returns at once for a key of the script or
  // a wake-up, takes its next key from the key source, or else fails with
  // KeyScriptExhausted.
  void waitForInput() override;
  void wake() override { woken_ = true; }
  void showStatus(const std::string& text) override { status_ = text; }

 private:
  // A script entry: a key as the keyboard BIOS gives it, or an interrupt.
  enum class Event { Key, CtrlC, CtrlBreak, Hangup };
  struct Stroke {
    Event event;
    uint16_t key;
  };

  // Runs the events at the front of the script; true when a key follows.
  bool reachKey();
  // One wait or screen update more: the hang-up of hangUpAt may come now.
  void passHangupPoint();
  [[noreturn]] void hangUp();

  bool monochrome_;
  bool commandInterpreter_;
  std::deque<Stroke> script_;
  KeySource keySource_;
  std::vector<Tone> tones_;
  long long elapsedMs_ = 0;
  long clock_;
  std::map<std::string, std::string> environment_;
  std::vector<std::string> programsRun_;
  int programResult_ = 0;
  std::array<int, kFileRequests> faults_;  // -1: no fault
  std::string stdout_;
  std::string stderr_;
  int exitStatus_ = -1;
  long hangupCountdown_ = 0;
  bool endsWithoutWarning_;
  std::atomic<bool> woken_ = false;
  std::string status_;
};

// Installs a fresh headless backend and returns it (owned by pc/).
HeadlessBackend* installHeadless(const HeadlessOptions& options = {});

}  // namespace qmx::pc
