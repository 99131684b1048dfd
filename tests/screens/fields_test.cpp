/*
 * Holds putNumber and putField to the output of snprintf for left-aligned, blank-padded numbers
 * and names.
 */
#include "screens/fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qmx::test {
namespace {

// The fields must write exactly what the formats they replace write.
TEST(Fields, NumbersAndNamesAsTheFormatsWriteThem) {
  for (int value : {0, 7, -1, 45, 123, 9999, 32767, -32768}) {
    for (int width : {3, 4, 5}) {
      // The width is a minimum: -32768 in a width of 3 keeps all six characters. putNumber returns
      // the end of what it wrote, and the terminator is added there.
      char expected[24];
      std::snprintf(expected, sizeof expected, "%-*d", width, value);
      char text[24];
      *putNumber(text, value, static_cast<size_t>(width)) = '\0';
      EXPECT_STREQ(text, expected) << value << " in " << width;
    }
  }
  for (const char* name : {"", "Al", "Player 1", "Sirius"}) {
    char expected[24];
    std::snprintf(expected, sizeof expected, "%-16s|", name);
    char text[24];
    // The bar goes where putField says the field ends, so wrong padding shows up: "Al" must be
    // followed by 14 blanks.
    char* end = putField(text, name, std::string(name).size(), 16);
    *end++ = '|';
    *end = '\0';
    EXPECT_STREQ(text, expected) << name;
  }
}

}  // namespace
}  // namespace qmx::test
