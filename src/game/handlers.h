// The Ctrl-C / Ctrl-Break handler and the critical-error handler. Both keep
// the game in control of the screen: a break only raises a flag that the
// game-turn loop reads before each player turn, and a disk error is shown in
// a box of the game's own before the failing file request fails.
#pragma once

#include <cstdint>

namespace qmx {

constexpr int kDiskErrorTextCount = 13;

// The texts of the DOS critical-error codes 0..12; the longest fills the
// 36 columns of the error box.
extern const char* const diskErrorTexts[kDiskErrorTextCount];

// Installed on the Ctrl-C and Ctrl-Break slots: sets breakPressed, nothing
// else.
void EMbreak();

// Installed as the critical-error handler. `code` is the DOS error code and
// `ax` says where it happened (bit 15: not a disk; else the low byte is the
// drive, 0 for A). The first error since the last failed open of a saved
// game sounds the buzz and shows a box until a key is pressed; later ones
// pass silently. On return the DOS request fails.
void EMdiskerror(int code, uint16_t ax);

}  // namespace qmx
