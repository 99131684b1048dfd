#include "pc/display/cursor.h"

namespace qmx::pc {

namespace {

constexpr int kLastLine = 15;
constexpr CursorLines kNoCursor = {1, 0};

}  // namespace

CursorLines cursorLines(int startLine, int endLine) {
  // Bits 5 and 6 of the start line make the cursor invisible on a VGA.
  if (startLine & 0x60) return kNoCursor;
  const int start = startLine & 0x1F;
  const int end = endLine & 0x1F;
  if (end < start) {
    // A shape that wraps round the cell runs from its end line to the bottom;
    // one that ends on line 0 is no cursor at all.
    return end == 0 ? kNoCursor : CursorLines{end, kLastLine};
  }
  // A cursor in the top four lines is left where it is.
  if (end <= 3) return {start, end};
  // A tall cursor fills the cell down to the bottom: from the top when it
  // started in the top three lines, else the lower half.
  if (start + 2 < end) return {start > 2 ? (kLastLine + 1) / 2 : start, kLastLine};
  // A thin cursor keeps its height and sits on the last line but one, as the
  // underline cursor of the 16-line cells does: (6, 7) becomes (13, 14).
  return {start - end + kLastLine - 1, kLastLine - 1};
}

}  // namespace qmx::pc
