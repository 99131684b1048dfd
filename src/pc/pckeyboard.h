// The PC keyboard as the keyboard BIOS (INT 16h, service 00h) reports it:
// a key named by its place on the keyboard, pressed with the modifiers
// held, becomes the (scan code, character code) pair the program reads.
// Hosts that see physical keys (the window, the browser page) name the key
// and let this table give the pair, so that every host gives the same keys.
#pragma once

#include <cstdint>

namespace qmx::pc {

// A key by its place: the scan code the keyboard sends for it (set 1), and
// whether it is one of the keys the enhanced keyboard added with an E0h
// prefix (the grey cursor and editing block, the keypad's Enter and /, the
// right Ctrl and Alt).
struct PcKey {
  uint8_t scan;
  bool extended = false;
};

struct PcModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  bool capsLock = false;
};

// The pair (scan code << 8 | character code) that service 00h returns for
// the key, or 0 when the BIOS stores no key for it: a modifier alone, a key
// it has no code for in this combination (F11 and F12 among them), Ctrl-
// Break and Print Screen, which are not keys for the program.
uint16_t biosKey(PcKey key, PcModifiers mods);

}  // namespace qmx::pc
