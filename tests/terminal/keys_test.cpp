/*
 * Runs byte strings, as a terminal sends them, through decodeKey and compares the key codes that
 * come out. decodeAll consumes a string from the front, one decoded piece at a time, as if the
 * input had ended. check compares its result with a table row, then cuts single sequences short to
 * see that the decoder waits. The same bytes can mean different keys on different terminals, so
 * each table is tied to a KeyInput.
 */
#include "pc/terminal/keys.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace qmx::pc {
namespace {

constexpr KeyInput kXterm = {true, KeyDialect::Xterm};
constexpr KeyInput kLinux = {true, KeyDialect::LinuxConsole};
// With false as the first field a high byte is not read as UTF-8, so C3 stands for a key by itself
// instead of starting a character.
constexpr KeyInput kEightBit = {false, KeyDialect::Xterm};

// All keys in the bytes, as the backend takes them once nothing more comes.
std::vector<uint16_t> decodeAll(std::string_view bytes, const KeyInput& terminal) {
  std::vector<uint16_t> keys;
  while (!bytes.empty()) {
    DecodedKey decoded = decodeKey(bytes, true, terminal);
    EXPECT_NE(decoded.kind, DecodedKey::Kind::Incomplete);
    EXPECT_GT(decoded.length, 0u);
    // EXPECT only records a failure and goes on, so this break is needed: a length of 0 would loop
    // forever, and one past the end would make remove_prefix undefined.
    if (decoded.length == 0 || decoded.length > bytes.size()) break;
    // Dropped input has a length but no key. It is still consumed below, which is how a row can
    // expect an empty list.
    if (decoded.kind == DecodedKey::Kind::Key) keys.push_back(decoded.key);
    bytes.remove_prefix(decoded.length);
  }
  return keys;
}

struct Case {
  const char* what;
  // A view with its own length can hold a zero byte. The Ctrl-Space row passes length 1, because a
  // bare literal would end at the zero and be empty.
  std::string_view bytes;
  std::vector<uint16_t> keys;
};

void check(const std::vector<Case>& cases, const KeyInput& terminal) {
  for (const Case& c : cases) {
    EXPECT_EQ(decodeAll(c.bytes, terminal), c.keys) << c.what;
    // A sequence that arrives in pieces waits for its rest.
    if (c.bytes.size() > 1 && decodeKey(c.bytes, true, terminal).length == c.bytes.size()) {
      // Only rows whose bytes decode as one piece get here. ESC [ 1 ; 2 A has six bytes, so it is
      // cut after 1 to 5 of them, and each part must be Incomplete while more may come.
      for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
        EXPECT_EQ(decodeKey(c.bytes.substr(0, cut), false, terminal).kind, DecodedKey::Kind::Incomplete)
            << c.what << " cut after " << cut;
      }
    }
  }
}

// The high byte is the scan code, the low byte the character: a is 1E61, and ! is 0221, on the key
// of the 1. National letters take their code page 437 value with scan 0. The euro sign is consumed
// but gives no key.
TEST(KeyDecoding, TypedKeysGiveTheirScanAndCharacter) {
  check(
      {
          {"letters", "aZ", {0x1E61, 0x2C5A}},
          {"digits and shifted digits", "50!", {0x0635, 0x0B30, 0x0221}},
          {"punctuation", " ~{?\\", {0x3920, 0x297E, 0x1A7B, 0x353F, 0x2B5C}},
          {"Enter as CR or LF", "\r\n", {0x1C0D, 0x1C0D}},
          {"Backspace as DEL or BS", "\x7f\x08", {0x0E08, 0x0E08}},
          {"Tab", "\t", {0x0F09}},
          {"Ctrl+letters", "\x01\x1a\x13", {0x1E01, 0x2C1A, 0x1F13}},
          {"Ctrl-Space", std::string_view("\0", 1), {0x0300}},
          {"character of a national layout", "\xc3\xa9\xc3\x84", {0x0082, 0x008E}},
          {"character with no code", "\xe2\x82\xac", {}},
      },
      kXterm);
}

// The modifier parameter is 1 plus Shift 1, Alt 2 and Ctrl 4. In ESC [ 21;5~ the 5 means Ctrl,
// giving 6700. The 7 in ESC [ 1;7Q means Alt and Ctrl, and Alt wins: 6900 is the code of Alt-F2.
TEST(KeyDecoding, XtermAndTmuxSequences) {
  check(
      {
          {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x4800, 0x5000, 0x4D00, 0x4B00}},
          {"cursor keys in keypad mode", "\x1bOA\x1bOD", {0x4800, 0x4B00}},
          {"Home End, both forms", "\x1b[H\x1bOF\x1b[1~\x1b[4~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
          {"editing pad", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
          {"F1 to F4", "\x1bOP\x1bOS", {0x3B00, 0x3E00}},
          {"F5 to F10", "\x1b[15~\x1b[17~\x1b[21~", {0x3F00, 0x4000, 0x4400}},
          {"Shift-F1, Shift-F5", "\x1b[1;2P\x1b[15;2~", {0x5400, 0x5800}},
          {"Ctrl-F10, Alt-F1, Alt+Ctrl-F2", "\x1b[21;5~\x1b[1;3P\x1b[1;7Q", {0x6700, 0x6800, 0x6900}},
          {"Shift-F1, older form", "\x1bO2P", {0x5400}},
          {"Ctrl with the cursor pad",
           "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
           {0x7300, 0x7400, 0x7700, 0x7500, 0x8400, 0x7600}},
          {"Shift changes no cursor key", "\x1b[1;2A", {0x4800}},
          {"Shift-Tab", "\x1b[Z", {0x0F00}},
          {"keypad + - * Enter", "\x1bOk\x1bOm\x1bOj\x1bOM", {0x4E2B, 0x4A2D, 0x372A, 0x1C0D}},
          {"keypad 5", "\x1b[E", {0x4C00}},
          {"keypad digits in keypad mode", "\x1bOp\x1bOy", {0x5230, 0x4939}},
      },
      kXterm);
}

// Some of these bytes mean something else to xterm: ESC O S is keypad minus here but F4 there, and
// ESC [ 23~ is Shift-F1 here but dropped there.
TEST(KeyDecoding, LinuxConsoleSequences) {
  check(
      {
          {"F1 to F5", "\x1b[[A\x1b[[E", {0x3B00, 0x3F00}},
          {"F6", "\x1b[17~", {0x4000}},
          {"Shift-F1, Shift-F3, Shift-F10", "\x1b[23~\x1b[25~\x1b[34~", {0x5400, 0x5600, 0x5D00}},
          {"Home, End", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
          {"keypad 5", "\x1b[G", {0x4C00}},
          {"keypad + - * in keypad mode", "\x1bOl\x1bOS\x1bOR", {0x4E2B, 0x4A2D, 0x372A}},
      },
      kLinux);
}

// Alt codes have character 0, so x and X give the same key. F8 cannot start UTF-8, and E1 is not
// followed by a continuation byte; without the top bit they are 78h and 61h, Alt-X and Alt-A. The
// literals are split because a hex escape would swallow a following digit or letter a to f.
TEST(KeyDecoding, AltAsEscPrefixAndAsMetaBit) {
  check(
      {
          {"Alt+letter",
           "\x1bx\x1bX\x1b"
           "a",
           {0x2D00, 0x2D00, 0x1E00}},
          {"Alt+digit row",
           "\x1b"
           "1\x1b"
           "0\x1b-\x1b=",
           {0x7800, 0x8100, 0x8200, 0x8300}},
          {"Alt+punctuation", "\x1b;", {0x2700}},
          {"meta bit where UTF-8 cannot be", "\xf8\xe1q", {0x2D00, 0x1E00, 0x1071}},
      },
      kXterm);
  check({{"meta bit on an 8-bit terminal", "\xf8\xc3", {0x2D00, 0x2E00}}}, kEightBit);
}

TEST(KeyDecoding, EscAloneWaitsOnlyForTheRestOfASequence) {
  EXPECT_EQ(decodeKey("\x1b", false, kXterm).kind, DecodedKey::Kind::Incomplete);
  check(
      {
          {"Esc", "\x1b", {0x011B}},
          {"Esc Esc", "\x1b\x1b", {0x011B, 0x011B}},
          {"Esc before a sequence", "\x1b\x1b[A", {0x011B, 0x4800}},
          {"Esc before Enter", "\x1b\r", {0x011B, 0x1C0D}},
          {"Alt-[ and Alt-O when nothing follows", "\x1b[", {0x1A00}},
      },
      kXterm);
  // ESC O starts a sequence while more may come; at the end of input it is Alt-O.
  EXPECT_EQ(decodeAll("\x1bO", kXterm), std::vector<uint16_t>{0x1800});
}

// The x after a sequence shows where dropping stops: losing it, or typing part of the sequence,
// would change the list. A control byte inside a sequence ends it and still counts as a key, here
// Ctrl-A.
TEST(KeyDecoding, MeaninglessSequencesAreDroppedWhole) {
  check(
      {
          {"paste bracket", "\x1b[200~x", {0x2D78}},
          {"device report", "\x1b[?1;2cx", {0x2D78}},
          {"mouse report", "\x1b[<0;12;5Mx", {0x2D78}},
          {"unknown tilde key", "\x1b[99~x", {0x2D78}},
          {"keys this keyboard service has no code for", "\x1b[1;5A\x1b[1;3B\x1b[23~\x1b[24~\x1b[2;5~", {}},
          {"a sequence cut short by a key", "\x1b[1;\x01", {0x1E01}},
          {"a sequence that never ends", "\x1b[11111111111111111111111111111111111111111111111111x", {0x2D78}},
          {"three parameters", "\x1b[27;5;13~", {}},
          {"broken UTF-8", "\xc3(", {0x2E00, 0x0A28}},
          {"stray UTF-8 continuation bytes", "\x80\xbf", {}},
      },
      kXterm);
  // A sequence cut short at the end waits, then goes.
  EXPECT_EQ(decodeKey("\x1b[1;5", false, kXterm).kind, DecodedKey::Kind::Incomplete);
  // Once nothing more can come the fragment vanishes; its [1;5 must not show up as typed
  // characters.
  EXPECT_EQ(decodeAll("\x1b[1;5", kXterm), std::vector<uint16_t>{});
}

}  // namespace
}  // namespace qmx::pc
