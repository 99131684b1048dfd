// What a terminal sends for a key, turned into the (scan code, character
// code) pair that the keyboard BIOS of a PC with a US layout gives for it.
// Pure: no terminal is needed, so the table is tested against the byte
// sequences that real terminals send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qmx::pc {

// The two families of key sequences. They differ only in a few SS3 keypad
// sequences and in what the shifted function keys send.
enum class KeyDialect {
  Xterm,         // xterm and the terminals that copy it, tmux, screen
  LinuxConsole,  // the Linux virtual console
};

struct KeyInput {
  bool utf8;  // the terminal sends UTF-8; otherwise a high bit is the meta bit
  KeyDialect dialect;
};

struct DecodedKey {
  enum class Kind {
    Key,         // `key` is the PC key; `length` bytes were used
    Dropped,     // `length` bytes meant nothing a PC keyboard can give
    Incomplete,  // the bytes so far begin a longer sequence: wait for more
  };
  Kind kind;
  size_t length;
  uint16_t key;  // (scan code << 8) | character code
};

// Decodes the first key of the input (not empty). `complete` says that no
// more bytes are coming soon, so that a lone Esc or a sequence cut short is
// resolved now instead of waiting for the rest.
DecodedKey decodeKey(std::string_view input, bool complete, const KeyInput& terminal);

}  // namespace qmx::pc
