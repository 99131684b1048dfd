// Key codes as Wgetkey returns them: character keys give their character
// code, extended keys a code from 301 up.
#pragma once

namespace qmx {

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeyUp = 301;
constexpr int kKeyDown = 302;
constexpr int kKeyRight = 303;
constexpr int kKeyLeft = 304;
constexpr int kKeyPgUp = 305;
constexpr int kKeyPgDn = 306;
constexpr int kKeyHome = 307;
constexpr int kKeyEnd = 308;
constexpr int kKeyF1 = 331;
constexpr int kKeyAltX = 394;

}  // namespace qmx
