// A line typed at the keyboard, as DOS's buffered input reads it: echoed at
// the cursor, Backspace takes back a character, Esc starts the line again
// on the next row (after a "\"), F3 types the rest of the previous line,
// Enter ends it. A full line refuses more with the bell.
#pragma once

#include <string>

namespace qmx::pc {

// The most characters a line holds (DOS's 128-byte buffer, less the Enter
// and the count).
constexpr int kMaxLineChars = 126;

// Reads a line; `previous` is what F3 retypes from. The line comes without
// its Enter, which moved the cursor to the start of the next row.
std::string readLine(const std::string& previous);

}  // namespace qmx::pc
