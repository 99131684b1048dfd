#include "pc/headless.h"

#include <cstdio>
#include <optional>

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace qmx::pc {

namespace {

constexpr uint16_t key(int scan, int character) { return static_cast<uint16_t>(scan << 8 | character); }

// The key that types a printable ASCII character, with Shift where needed.
std::optional<uint16_t> typedKey(char c) {
  uint8_t scan = usScanCode(c);
  if (scan == 0) return std::nullopt;
  return key(scan, static_cast<uint8_t>(c));
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// "F7" -> 7, for the numbered function keys F1 to F10; 0 otherwise.
int functionNumber(std::string_view name) {
  if (name.size() < 2 || (name[0] != 'F' && name[0] != 'f')) return 0;
  int n = 0;
  for (char c : name.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return (n >= 1 && n <= 10 && name[1] != '0') ? n : 0;
}

// The key of a name in braces, Ctrl-C and Ctrl-Break aside.
std::optional<uint16_t> namedKey(std::string_view name) {
  static constexpr struct {
    const char* name;
    uint16_t key;
  } kNamed[] = {
      {"Enter", key(0x1C, 0x0D)},      {"Esc", key(0x01, 0x1B)},        {"Tab", key(0x0F, 0x09)},
      {"Shift-Tab", key(0x0F, 0)},     {"Backspace", key(0x0E, 0x08)},  {"Space", key(0x39, ' ')},
      {"Up", key(0x48, 0)},            {"Down", key(0x50, 0)},          {"Left", key(0x4B, 0)},
      {"Right", key(0x4D, 0)},         {"Home", key(0x47, 0)},          {"End", key(0x4F, 0)},
      {"PgUp", key(0x49, 0)},          {"PgDn", key(0x51, 0)},          {"Ins", key(0x52, 0)},
      {"Del", key(0x53, 0)},           {"Ctrl-Left", key(0x73, 0)},     {"Ctrl-Right", key(0x74, 0)},
      {"Ctrl-End", key(0x75, 0)},      {"Ctrl-PgDn", key(0x76, 0)},     {"Ctrl-Home", key(0x77, 0)},
      {"Ctrl-PgUp", key(0x84, 0)},     {"Keypad-Plus", key(0x4E, '+')}, {"Keypad-Minus", key(0x4A, '-')},
      {"Keypad-Star", key(0x37, '*')}, {"Keypad-5", key(0x4C, 0)},
  };
  for (const auto& named : kNamed) {
    if (sameName(name, named.name)) return named.key;
  }

  // Function keys: plain, Shift, Ctrl and Alt each have a block of ten.
  static constexpr struct {
    std::string_view prefix;
    uint8_t firstScan;
  } kFunctionBlocks[] = {{"", 0x3B}, {"Shift-", 0x54}, {"Ctrl-", 0x5E}, {"Alt-", 0x68}};
  for (const auto& block : kFunctionBlocks) {
    if (name.size() <= block.prefix.size() || !sameName(name.substr(0, block.prefix.size()), block.prefix)) continue;
    if (int n = functionNumber(name.substr(block.prefix.size()))) return key(block.firstScan + n - 1, 0);
  }

  if (name.size() == 5 && sameName(name.substr(0, 4), "Alt-")) {
    char c = name[4];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return key(usScanCode(c), 0);
    if (c == '0') return key(0x81, 0);
    if (c >= '1' && c <= '9') return key(0x78 + (c - '1'), 0);
  }
  if (name.size() == 6 && sameName(name.substr(0, 5), "Ctrl-")) {
    char c = name[5];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return key(usScanCode(c), c - 'A' + 1);
  }
  return std::nullopt;
}

}  // namespace

HeadlessBackend::HeadlessBackend(const HeadlessOptions& options)
    : monochrome_(options.monochrome),
      mode_(options.monochrome ? 7 : 3),
      cursorStart_(options.monochrome ? 11 : 6),
      cursorEnd_(options.monochrome ? 12 : 7),
      clock_(options.clockSeconds),
      environment_(options.environment) {}

void HeadlessBackend::pushKeys(std::string_view script) {
  std::vector<Stroke> strokes;
  for (size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (c == '{' && i + 1 < script.size() && script[i + 1] == '{') {
      strokes.push_back({Event::Key, *typedKey('{')});
      ++i;
      continue;
    }
    if (c != '{') {
      auto typed = typedKey(c);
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
    i = close;
    if (sameName(name, "Ctrl-C")) {
      strokes.push_back({Event::CtrlC, 0});
    } else if (sameName(name, "Ctrl-Break")) {
      strokes.push_back({Event::CtrlBreak, 0});
    } else if (auto named = namedKey(name)) {
      strokes.push_back({Event::Key, *named});
    } else {
      throw std::invalid_argument("key script: unknown key name {" + std::string(name) + "}");
    }
  }
  script_.insert(script_.end(), strokes.begin(), strokes.end());
}

bool HeadlessBackend::reachKey() {
  while (!script_.empty() && script_.front().event != Event::Key) {
    // The handler may read the keyboard itself, so the event leaves first.
    Event event = script_.front().event;
    script_.pop_front();
    if (event == Event::CtrlC) {
      raiseCtrlC();
    } else {
      raiseCtrlBreak();
    }
  }
  return !script_.empty();
}

uint16_t HeadlessBackend::readKey() {
  if (!reachKey()) {
    if (keySource_) return keySource_();
    throw KeyScriptExhausted("key script ran out: the program waits for a key on this screen:\n" + screenText());
  }
  uint16_t k = script_.front().key;
  script_.pop_front();
  return k;
}

bool HeadlessBackend::keyWaiting() { return reachKey(); }

std::vector<std::string> HeadlessBackend::screenLines() const {
  std::vector<std::string> lines(kVideoRows);
  for (int row = 0; row < kVideoRows; ++row) {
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
      std::snprintf(hex, sizeof hex, "%02X", attrAt(row, col));
      lines[row] += hex;
    }
  }
  return lines;
}

uint8_t HeadlessBackend::charAt(int row, int col) const { return videoMemory()[2 * (row * kVideoCols + col)]; }

uint8_t HeadlessBackend::attrAt(int row, int col) const { return videoMemory()[2 * (row * kVideoCols + col) + 1]; }

// The page is read back on demand; nothing to show.
void HeadlessBackend::videoChanged(int, int) {}

void HeadlessBackend::setMode(int mode) {
  // A mode set homes the cursor and gives it the mode's default shape.
  mode_ = mode;
  cursorRow_ = 0;
  cursorCol_ = 0;
  cursorStart_ = mode == 7 ? 11 : 6;
  cursorEnd_ = mode == 7 ? 12 : 7;
}

void HeadlessBackend::setCursorPos(int row, int column) {
  cursorRow_ = row;
  cursorCol_ = column;
}

void HeadlessBackend::cursorPos(int* row, int* column) const {
  *row = cursorRow_;
  *column = cursorCol_;
}

void HeadlessBackend::setCursorShape(int startLine, int endLine) {
  cursorStart_ = startLine;
  cursorEnd_ = endLine;
}

void HeadlessBackend::cursorShape(int* startLine, int* endLine) const {
  *startLine = cursorStart_;
  *endLine = cursorEnd_;
}

void HeadlessBackend::tone(int hz, int ms) {
  tones_.push_back({hz, ms});
  if (ms > 0) elapsedMs_ += ms;
}

void HeadlessBackend::delay(int ms) {
  if (ms > 0) elapsedMs_ += ms;
}

const char* HeadlessBackend::getEnv(const char* name) {
  auto found = environment_.find(name);
  return found == environment_.end() ? nullptr : found->second.c_str();
}

int HeadlessBackend::runProgram(const char* program) {
  programsRun_.emplace_back(program);
  return programResult_;
}

void HeadlessBackend::exit(int status) {
  exitStatus_ = status;
  throw ProgramExit{status};
}

int HeadlessBackend::injectedFault(FileOp op) {
  int& fault = faults_[static_cast<size_t>(op)];
  int code = fault;
  fault = -1;
  return code;
}

HeadlessBackend* installHeadless(const HeadlessOptions& options) {
  return static_cast<HeadlessBackend*>(installBackend(std::make_unique<HeadlessBackend>(options)));
}

}  // namespace qmx::pc
