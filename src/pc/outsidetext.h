// Text that comes from outside the program (a game server's status lines
// and messages) on its way to the player's screen: read as UTF-8 whatever
// its bytes, and rid of the control characters that would steer a terminal
// rather than be shown.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qmx::pc {

// The character at `*at`, moving `*at` past it; U+FFFD for bytes that are
// no UTF-8 character (one byte is passed over then).
char32_t readUtf8(std::string_view text, size_t* at);

// The text with every control character taken out (C0, DEL and C1; a tab
// becomes a space, and a newline stays when it may) and broken UTF-8 shown
// as U+FFFD.
std::string printableText(std::string_view text, bool keepNewlines);

}  // namespace qmx::pc
