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

// The scan codes of the keys that hosts name other than by the character
// they type. The typing keys' codes come from pc/keyboard.h.
enum PcScan : uint8_t {
  kScanEsc = 0x01,
  kScanBackspace = 0x0E,
  kScanTab = 0x0F,
  kScanEnter = 0x1C,     // extended: the keypad's Enter
  kScanLeftCtrl = 0x1D,  // extended: the right Ctrl
  kScanLeftShift = 0x2A,
  kScanSlash = 0x35,  // extended: the keypad's /
  kScanRightShift = 0x36,
  kScanKeypadStar = 0x37,  // extended: Print Screen
  kScanLeftAlt = 0x38,     // extended: the right Alt
  kScanSpace = 0x39,
  kScanCapsLock = 0x3A,
  kScanF1 = 0x3B,  // F1 to F10 follow each other
  kScanNumLock = 0x45,
  kScanScrollLock = 0x46,
  // The keypad; extended, the grey keys of the same name.
  kScanHome = 0x47,
  kScanUp = 0x48,
  kScanPgUp = 0x49,
  kScanKeypadMinus = 0x4A,
  kScanLeft = 0x4B,
  kScanKeypadCentre = 0x4C,
  kScanRight = 0x4D,
  kScanKeypadPlus = 0x4E,
  kScanEnd = 0x4F,
  kScanDown = 0x50,
  kScanPgDn = 0x51,
  kScanIns = 0x52,
  kScanDel = 0x53,
  kScanF11 = 0x57,
  kScanF12 = 0x58,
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

// The pair for a character typed on a host that reports characters rather
// than keys: the US key that types it (with Shift where needed), or for a
// character of code page 437 beyond ASCII, scan code 0 and its code, as
// when it is typed with Alt and the keypad. 0 for any other character.
uint16_t typedKey(char32_t c);

}  // namespace qmx::pc
