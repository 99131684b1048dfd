/*
 * Decodes bytes into code points one by one and filters those, so C2 9B is dropped as U+009B while
 * a lone 9B becomes U+FFFD.
 */
#include "pc/outsidetext.h"

#include "pc/cp437.h"

namespace qmx::pc {

// *at must be below text.size(), since the lead byte is read unchecked.
char32_t readUtf8(std::string_view text, size_t* at) {
  constexpr char32_t kBroken = 0xFFFD;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*at);
  int length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++*at;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    ++*at;
    return kBroken;
  }
  if (text.size() - *at < static_cast<size_t>(length)) {
    ++*at;
    return kBroken;
  }
  for (int i = 1; i < length; ++i) {
    if ((byte(*at + i) & 0xC0) != 0x80) {
      // Only the lead is passed over, so the byte that broke the sequence is read afresh: E2 41
      // gives U+FFFD, then 'A'.
      ++*at;
      return kBroken;
    }
    c = c << 6 | (byte(*at + i) & 0x3F);
  }
  // Longer forms than needed, surrogates and what lies past U+10FFFF.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below 0x800, and F4 90 80 80 to 0x110000.
  if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    ++*at;
    return kBroken;
  }
  *at += static_cast<size_t>(length);
  return c;
}

std::string printableText(std::string_view text, bool keepNewlines) {
  std::string out;
  // readUtf8 moves at on by at least one byte, so the loop ends.
  for (size_t at = 0; at < text.size();) {
    const char32_t c = readUtf8(text, &at);
    if (c == '\t') {
      out += ' ';
    } else if (c == '\n' && keepNewlines) {
      out += '\n';
    } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
      appendUtf8(out, c);
    }
  }
  return out;
}

}  // namespace qmx::pc
