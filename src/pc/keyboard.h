// The US keyboard layout of the PC: which key types each printable ASCII
// character, and the other way round. The key scripts of the headless
// machine, the terminal's key decoding and the keyboard BIOS table all read
// the layout from here.
#pragma once

#include <cstdint>

namespace qmx::pc {

// The scan code of the key that types this printable ASCII character (with
// Shift where needed), or 0 for any other character.
uint8_t usScanCode(char c);

// The character that the typing key with this scan code types, with Shift
// or without; 0 for a key that types no printable character.
char usCharacter(uint8_t scan, bool shifted);

}  // namespace qmx::pc
