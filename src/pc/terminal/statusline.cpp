/*
 * Cleans the text, then copies it character by character, counting terminal cells rather than
 * bytes, until the next one would not fit.
 */
#include "pc/terminal/statusline.h"

#include <cwchar>

#include "pc/cp437.h"
#include "pc/outsidetext.h"

namespace qmx::pc {

std::string terminalLine(std::string_view text, int columns, bool utf8) {
  const std::string printable = printableText(text, false);
  std::string out;
  int used = 0;
  for (size_t at = 0; at < printable.size();) {
    char32_t c = readUtf8(printable, &at);
    int width = 1;
    // The dashes of the client's own lines have an ASCII stand-in.
    if (!utf8 && (c == 0x2013 || c == 0x2014)) c = '-';
    if (c >= 0x80) {
      // Without UTF-8 the -1 forces the '?' below.
      width = utf8 ? wcwidth(static_cast<wchar_t>(c)) : -1;
      if (width < 0) {
        c = '?';
        width = 1;
      }
    }
    // At 79 of 80 cells a two-cell character ends the line; a zero-width one still fits at 80.
    if (used + width > columns) break;
    appendUtf8(out, c);
    used += width;
  }
  return out;
}

}  // namespace qmx::pc
