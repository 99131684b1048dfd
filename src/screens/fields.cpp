/*
 * Pads text or decimal digits with blanks to a column width, neither cutting long input nor adding
 * a terminator.
 */
#include "screens/fields.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qmx {

char* putField(char* out, const char* text, size_t length, size_t width) {
  std::memcpy(out, text, length);
  for (size_t i = length; i < width; ++i) out[i] = ' ';
  return out + std::max(length, width);
}

char* putNumber(char* out, int value, size_t width) {
  // The longest 32-bit value, -2147483648, takes 11 characters.
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return putField(out, digits, static_cast<size_t>(end - digits), width);
}

}  // namespace qmx
