// Code page 437, the character set of the PC's text mode, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace qmx::pc {

// The Unicode character shown for each of the 256 codes. Code 0 shows as a
// space, as a blank cell does on a PC screen.
char32_t cp437ToUnicode(uint8_t code);
// A printable ASCII stand-in for terminals that cannot show the character.
char cp437ToAscii(uint8_t code);
// Appends the UTF-8 form of a Unicode character.
void appendUtf8(std::string& out, char32_t c);

}  // namespace qmx::pc
