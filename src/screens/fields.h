// Left-justified fields of the texts that are redrawn in every player turn
// (scores, status line), written without a general formatter.
#pragma once

#include <cstddef>

namespace qmx {

// Writes the first `length` characters of text left-justified in a field of
// at least `width` characters; returns the end of the field. The caller's
// buffer must hold max(length, width) characters.
char* putField(char* out, const char* text, size_t length, size_t width);
// The same for a number in decimal, as "%-<width>d" writes it; the buffer
// must hold max(11, width) characters.
char* putNumber(char* out, int value, size_t width);

}  // namespace qmx
