#include "pc/keyboard.h"

#include <string_view>

namespace qmx::pc {

namespace {

// The printable keys, row by row, unshifted and shifted, with the scan code
// of the first key of the row.
struct KeyRow {
  uint8_t firstScan;
  std::string_view plain;
  std::string_view shifted;
};
constexpr KeyRow kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    {0x39, " ", " "},
};

}  // namespace

uint8_t usScanCode(char c) {
  for (const KeyRow& row : kRows) {
    for (size_t i = 0; i < row.plain.size(); ++i) {
      if (row.plain[i] == c || row.shifted[i] == c) return static_cast<uint8_t>(row.firstScan + i);
    }
  }
  return 0;
}

char usCharacter(uint8_t scan, bool shifted) {
  for (const KeyRow& row : kRows) {
    if (scan >= row.firstScan && scan < row.firstScan + row.plain.size()) {
      return (shifted ? row.shifted : row.plain)[scan - row.firstScan];
    }
  }
  return 0;
}

}  // namespace qmx::pc
