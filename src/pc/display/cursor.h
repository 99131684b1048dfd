// Where the cursor shows in a 16-line character cell.
#pragma once

namespace qmx::pc {

// The scan lines the cursor covers, top to bottom; none when first > last.
struct CursorLines {
  int first;
  int last;
};

// The lines a VGA shows for the shape a program set with the BIOS. The BIOS
// emulates the cursor of the 8-line cells of the colour adapter (and takes a
// monochrome shape the same way), so that programs written for the older
// cards keep a cursor of the same look at the bottom of the taller cell.
CursorLines cursorLines(int startLine, int endLine);

}  // namespace qmx::pc
