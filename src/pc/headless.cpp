/*
 * Runs a program with no real screen, keyboard or speaker, driven by a key script. pushKeys turns
 * the script into a queue of strokes, and readKey, keyWaiting and waitForInput work from it
 * through reachKey, which fires the events standing before the next key. Tones, delays and started
 * programs are only recorded, and the screen is read back from video memory as text. Program exit
 * and a script that runs out both leave by exception, so whoever runs the program has to catch
 * them.
 */
#include "pc/headless.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "pc/pckeyboard.h"

namespace qmx::pc {

namespace {

// The key that types a printable ASCII character, with Shift where needed.
std::optional<uint16_t> typedAscii(char c) {
  // The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise be
  // negative and pass the test.
  uint16_t pair = static_cast<uint8_t>(c) < 0x80 ? typedKey(static_cast<char32_t>(c)) : 0;
  return pair != 0 ? std::optional<uint16_t>(pair) : std::nullopt;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "F7" -> 7, for the numbered function keys F1 to F12; 0 otherwise.
int functionNumber(std::string_view name) {
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return 0;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  // F0, F13 and a leading zero are refused, so "F07" does not name F7.
  return (n >= 1 && n <= 12 && name[1] != '0') ? n : 0;
}

// A key by its name, without modifiers: the keys that type no character,
// and a typing key by the character it types unshifted.
std::optional<PcKey> keyNamed(std::string_view name) {
  static constexpr struct {
    const char* name;
    PcKey key;
  } kNamed[] = {
      {"Enter", {kScanEnter}},
      {"Esc", {kScanEsc}},
      {"Tab", {kScanTab}},
      {"Backspace", {kScanBackspace}},
      {"Space", {kScanSpace}},
      {"Up", {kScanUp, true}},
      {"Down", {kScanDown, true}},
      {"Left", {kScanLeft, true}},
      {"Right", {kScanRight, true}},
      {"Home", {kScanHome, true}},
      {"End", {kScanEnd, true}},
      {"PgUp", {kScanPgUp, true}},
      {"PgDn", {kScanPgDn, true}},
      {"Ins", {kScanIns, true}},
      {"Del", {kScanDel, true}},
      {"Keypad-Plus", {kScanKeypadPlus}},
      {"Keypad-Minus", {kScanKeypadMinus}},
      {"Keypad-Star", {kScanKeypadStar}},
      {"Keypad-5", {kScanKeypadCentre}},
  };
  for (const auto& named : kNamed) {
    if (sameName(name, named.name)) return named.key;
  }
  // The scan codes lie in two runs: F10 is kScanF1 + 9, while F12 is kScanF11 + 1.
  if (int n = functionNumber(name)) return PcKey{static_cast<uint8_t>(n <= 10 ? kScanF1 + n - 1 : kScanF11 + n - 11)};
  if (name.size() == 1) {
    char c = name[0] >= 'A' && name[0] <= 'Z' ? static_cast<char>(name[0] - 'A' + 'a') : name[0];
    uint8_t scan = usScanCode(c);
    // A character that needs Shift is refused here, because its key types something else
    // unshifted. Letters were lowered first, so {Alt-X} and {Alt-x} name the same key.
    if (scan != 0 && usCharacter(scan, false) == c) return PcKey{scan};
  }
  return std::nullopt;
}

// The key of a name in braces, Ctrl-C and Ctrl-Break aside: a key's name
// after any of "Shift-", "Ctrl-" and "Alt-". A combination for which the
// keyboard gives nothing (Ctrl-1, F11) has no key.
std::optional<uint16_t> namedKey(std::string_view name) {
  PcModifiers mods;
  for (;;) {
    auto held = [&name](std::string_view prefix) {
      // Something must remain after the prefix, so "Ctrl--" is Ctrl with the minus key, while
      // "Ctrl-" alone stays whole and then matches no key.
      if (name.size() <= prefix.size() || !sameName(name.substr(0, prefix.size()), prefix)) return false;
      name.remove_prefix(prefix.size());
      return true;
    };
    if (held("Shift-")) {
      mods.shift = true;
    } else if (held("Ctrl-")) {
      mods.ctrl = true;
    } else if (held("Alt-")) {
      mods.alt = true;
    } else {
      break;
    }
  }
  std::optional<PcKey> key = keyNamed(name);
  uint16_t pair = key ? biosKey(*key, mods) : 0;
  return pair != 0 ? std::optional<uint16_t>(pair) : std::nullopt;
}

}  // namespace

HeadlessBackend::HeadlessBackend(const HeadlessOptions& options)
    : monochrome_(options.monochrome),
      commandInterpreter_(options.commandInterpreter),
      clock_(options.clockSeconds),
      environment_(options.environment),
      endsWithoutWarning_(options.endsWithoutWarning) {
  // A value of -1 means no fault is waiting, which the file layer takes as leave to go on.
  faults_.fill(-1);
}

void HeadlessBackend::pushKeys(std::string_view script) {
  // Strokes are collected here and queued only at the end, so a script that throws halfway leaves
  // the queue as it was.
  std::vector<Stroke> strokes;
  for (size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    // A doubled brace types one '{'. This has to come before the search for a name, which would
    // take the second brace as part of it.
    if (c == '{' && i + 1 < script.size() && script[i + 1] == '{') {
      strokes.push_back({Event::Key, *typedAscii('{')});
      ++i;
      continue;
    }
    if (c != '{') {
      auto typed = typedAscii(c);
      if (!typed) {
        throw std::invalid_argument("key script: no key types character code " +
                                    std::to_string(static_cast<uint8_t>(c)));
      }
      strokes.push_back({Event::Key, *typed});
      continue;
    }
    size_t close = script.find('}', i + 1);
    if (close == std::string_view::npos) throw std::invalid_argument("key script: '{' without '}'");
    std::string_view name = script.substr(i + 1, close - i - 1);
    // Moves to the closing brace, and the loop's own step then passes it.
    i = close;
    // The events are tried before namedKey, which would read "Ctrl-C" as the C key with Ctrl held
    // and queue an ordinary key.
    if (sameName(name, "Ctrl-C")) {
      strokes.push_back({Event::CtrlC, 0});
    } else if (sameName(name, "Ctrl-Break")) {
      strokes.push_back({Event::CtrlBreak, 0});
    } else if (sameName(name, "Hangup")) {
      strokes.push_back({Event::Hangup, 0});
    } else if (auto named = namedKey(name)) {
      strokes.push_back({Event::Key, *named});
    } else {
      throw std::invalid_argument("key script: unknown key name {" + std::string(name) + "}");
    }
  }
  script_.insert(script_.end(), strokes.begin(), strokes.end());
}

// Fires events until a key is at the front, and leaves that key in the queue. False means the
// script is used up. The queue is looked at afresh in each round, since a handler may have taken
// strokes from it.
bool HeadlessBackend::reachKey() {
  while (!script_.empty() && script_.front().event != Event::Key) {
    // The handler may read the keyboard itself, so the event leaves first.
    Event event = script_.front().event;
    script_.pop_front();
    if (event == Event::CtrlC) {
      raiseCtrlC();
    } else if (event == Event::CtrlBreak) {
      raiseCtrlBreak();
    } else {
      hangUp();
    }
  }
  return !script_.empty();
}

void HeadlessBackend::passHangupPoint() {
  // Zero means no hangup is planned. A countdown of 3 lets two points pass and hangs up at the
  // third.
  if (hangupCountdown_ > 0 && --hangupCountdown_ == 0) hangUp();
}

void HeadlessBackend::hangUp() {
  // A {Hangup} in the script can arrive while the countdown still runs. Clearing it first keeps
  // screen or key calls made by the handler from starting a second hangup.
  hangupCountdown_ = 0;
  writeStderr(runHangupHandler());
  // The machine ends the program, not the program itself: past the layer
  // (the journal), as a terminal ends by the signal.
  exit(kHangupStatus);
  std::abort();  // exit throws, and no override returns
}

uint16_t HeadlessBackend::readKey() {
  passHangupPoint();
  if (!reachKey()) {
    // The key source is asked only once the script is used up, so scripted keys come first.
    if (keySource_) return keySource_();
    throw KeyScriptExhausted("key script ran out: the program waits for a key on this screen:\n" + screenText());
  }
  uint16_t k = script_.front().key;
  script_.pop_front();
  return k;
}

bool HeadlessBackend::keyWaiting() {
  passHangupPoint();
  // Only scripted keys count, as the key source is not asked. Even a mere poll can fire script
  // events or end the program through a hangup.
  return reachKey();
}

void HeadlessBackend::waitForInput() {
  // A Ctrl-C of the script, reached on the way to a key, may wake it too.
  if (woken_.exchange(false) || reachKey() || woken_.exchange(false)) return;
  if (keySource_) {
    // The queue is empty at this point, so the key fetched from the source is the next one readKey
    // returns.
    script_.push_back({Event::Key, keySource_()});
    return;
  }
  throw KeyScriptExhausted("key script ran out: the client waits for a key on this screen:\n" + screenText());
}

std::vector<std::string> HeadlessBackend::screenLines() const {
  std::vector<std::string> lines(kVideoRows);
  for (int row = 0; row < kVideoRows; ++row) {
    // Characters beyond ASCII take several bytes in UTF-8, so a byte index into a line is not a
    // column. Trailing blanks are kept.
    for (int col = 0; col < kVideoCols; ++col) appendUtf8(lines[row], cp437ToUnicode(charAt(row, col)));
  }
  return lines;
}

std::string HeadlessBackend::screenText() const {
  std::string text;
  for (const std::string& line : screenLines()) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

std::vector<std::string> HeadlessBackend::attributeLines() const {
  std::vector<std::string> lines(kVideoRows);
  for (int row = 0; row < kVideoRows; ++row) {
    for (int col = 0; col < kVideoCols; ++col) {
      char hex[3];
      // Each cell gives two digits, so column 5 is at positions 10 and 11 of its line. The third
      // byte of the buffer holds the terminator.
      std::snprintf(hex, sizeof hex, "%02X", attrAt(row, col));
      lines[row] += hex;
    }
  }
  return lines;
}

// A cell is two bytes, the character and then its attribute: row 0, column 3 is at bytes 6 and 7.
// Row and column must be within the screen.
uint8_t HeadlessBackend::charAt(int row, int col) const { return videoMemory()[2 * (row * kVideoCols + col)]; }

uint8_t HeadlessBackend::attrAt(int row, int col) const { return videoMemory()[2 * (row * kVideoCols + col) + 1]; }

// The page is read back on demand; nothing to show.
void HeadlessBackend::videoChanged(int, int) { passHangupPoint(); }

void HeadlessBackend::cursorPos(int* row, int* column) const { biosGetCursor(row, column, nullptr, nullptr); }

void HeadlessBackend::cursorShape(int* startLine, int* endLine) const {
  biosGetCursor(nullptr, nullptr, startLine, endLine);
}

void HeadlessBackend::tone(int hz, int ms) {
  passHangupPoint();
  tones_.push_back({hz, ms});
  // No real time passes. A tone of zero or negative length is still recorded but does not move the
  // elapsed time.
  if (ms > 0) elapsedMs_ += ms;
}

void HeadlessBackend::delay(int ms) {
  passHangupPoint();
  if (ms > 0) elapsedMs_ += ms;
}

const char* HeadlessBackend::getEnv(const char* name) {
  auto found = environment_.find(name);
  // The pointer refers to the string held in environment_ and is good only while that entry stays
  // unchanged. The host's own environment is not consulted.
  return found == environment_.end() ? nullptr : found->second.c_str();
}

int HeadlessBackend::runProgram(const char* program) {
  programsRun_.emplace_back(program);
  return programResult_;
}

void HeadlessBackend::exit(int status) {
  // The status is stored before the throw, so it can still be read once the exception has been
  // caught.
  exitStatus_ = status;
  throw ProgramExit{status};
}

void HeadlessBackend::injectFault(FileOp op, int dosCode) {
  if (!fileRequestInfo(op).faultable) {
    throw std::invalid_argument("file request " + std::to_string(static_cast<int>(op)) + " cannot be made to fail");
  }
  // One fault is held per request kind, so a second call before the first is used replaces it.
  faults_[static_cast<size_t>(op)] = dosCode;
}

int HeadlessBackend::injectedFault(FileOp op) {
  int& fault = faults_[static_cast<size_t>(op)];
  int code = fault;
  // A fault serves once: after one failed read, the next read goes through unless another fault is
  // set.
  fault = -1;
  return code;
}

HeadlessBackend* installHeadless(const HeadlessOptions& options) {
  // Ownership goes to installBackend with the unique_ptr, so the caller must not delete the
  // returned pointer.
  return static_cast<HeadlessBackend*>(installBackend(std::make_unique<HeadlessBackend>(options)));
}

}  // namespace qmx::pc
