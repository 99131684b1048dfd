// The screen of the headless machine as text for a script to compare with
// a real terminal's (tests/e2e): printed by qmx-script after each step and by
// qmx-replay at the end of a replay.
//
//   screen N                    N: which screen
//   cursor ROW COLUMN SHOWN     SHOWN is 1 when the cursor can be seen
//   25 lines of text (UTF-8), then 25 lines of attributes (two hex digits a cell)
#pragma once

#include <string>

#include "pc/headless.h"

namespace qmx::tools {

inline std::string screenDump(const pc::HeadlessBackend& machine, size_t number) {
  int row, column, startLine, endLine;
  machine.cursorPos(&row, &column);
  machine.cursorShape(&startLine, &endLine);
  // The BIOS hides the cursor for start line 32 (bit 5), and off the page.
  const bool shown = !(startLine & 0x20) && row >= 0 && row < pc::kVideoRows && column >= 0 && column < pc::kVideoCols;
  std::string dump = "screen " + std::to_string(number) + "\ncursor " + std::to_string(row) + " " +
                     std::to_string(column) + " " + (shown ? "1" : "0") + "\n";
  for (const std::string& line : machine.screenLines()) dump += line + "\n";
  for (const std::string& line : machine.attributeLines()) dump += line + "\n";
  return dump;
}

}  // namespace qmx::tools
