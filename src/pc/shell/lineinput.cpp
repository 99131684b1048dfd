#include "pc/shell/lineinput.h"

#include <cstdint>

#include "pc/pc.h"
#include "pc/teletype.h"

namespace qmx::pc {

namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kDel = 0x7F;  // Ctrl-Backspace
constexpr uint8_t kF3Scan = 0x3D;

// Appends what fits of `text` to the line and shows it.
void type(std::string* line, std::string_view text) {
  for (char c : text) {
    if (static_cast<int>(line->size()) == kMaxLineChars) {
      teletypeWrite("\a");
      return;
    }
    *line += c;
    teletypeWrite(std::string_view(&c, 1));
  }
}

}  // namespace

std::string readLine(const std::string& previous) {
  std::string line;
  for (;;) {
    const uint16_t key = biosReadKey();
    const uint8_t c = key & 0xFF;
    if (c == 0) {
      if ((key >> 8) == kF3Scan && line.size() < previous.size()) type(&line, previous.substr(line.size()));
    } else if (c == kEnter) {
      teletypeWrite("\r\n");
      return line;
    } else if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        teletypeRubOut();
      }
    } else if (c == kEsc) {
      teletypeWrite("\\\r\n");
      line.clear();
    } else if (c == kTab) {
      // A separator like any blank; kept as one so that Backspace takes it back whole.
      type(&line, " ");
    } else if (c >= 0x20 && c != kDel) {
      const char typed = static_cast<char>(c);
      type(&line, std::string_view(&typed, 1));
    }
  }
}

}  // namespace qmx::pc
