// The US keyboard layout of the PC: which key types each printable ASCII
// character. Both the key scripts of the headless machine and the terminal's
// key decoding turn characters into (scan code, character code) pairs with it.
#pragma once

#include <cstdint>

namespace qmx::pc {

// The scan code of the key that types this printable ASCII character (with
// Shift where needed), or 0 for any other character.
uint8_t usScanCode(char c);

}  // namespace qmx::pc
