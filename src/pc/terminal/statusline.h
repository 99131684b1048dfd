// A line of outside text (a game server's status) in one row of the
// terminal, below the picture, and in the terminal's title.
#pragma once

#include <string>
#include <string_view>

namespace qmx::pc {

// The text as the terminal can show it in at most `columns` cells: control
// characters dropped, each character as wide as the terminal's locale makes
// it, and one that it cannot show (any but ASCII without UTF-8) as '?',
// or as '-' for a dash.
std::string terminalLine(std::string_view text, int columns, bool utf8);

}  // namespace qmx::pc
