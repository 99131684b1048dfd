// The DOS console's output on the video page, as the BIOS teletype writes
// it: each character at the cursor in light grey on black, the cursor moved
// on, the page scrolled up a line when the text goes past the last row.
// Carriage return, line feed, backspace and tab move the cursor and bell
// sounds the speaker. Hosts with no terminal of their own show a program's
// standard output this way, and the built-in command interpreter talks
// through it.
#pragma once

#include <string_view>

namespace qmx::pc {

// The attribute of the console's text and of the rows the scroll brings in.
constexpr int kConsoleAttribute = 7;

void teletypeWrite(std::string_view text);

// Takes back the character before the cursor: the cursor moves left, to
// the end of the row above from the first column, and the cell is blanked.
// Nothing happens at the top left corner.
void teletypeRubOut();

// Blanks the page and puts the cursor at the top left.
void teletypeClear();

}  // namespace qmx::pc
