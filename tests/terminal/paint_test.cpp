#include "pc/terminal/paint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <string>

#include "pc/cp437.h"
#include "pc/terminal/statusline.h"
#include "pc/waits.h"

namespace qmx::pc {
namespace {

// The codes of an xterm with 16 colours.
TerminalCodes xtermCodes() {
  TerminalCodes codes;
  codes.plain = "\x1b(B\x1b[m";
  codes.defaultColours = "\x1b[39;49m";
  codes.clear = "\x1b[H\x1b[2J";
  codes.clearToEnd = "\x1b[K";
  codes.bold = "\x1b[1m";
  codes.blink = "\x1b[5m";
  codes.underline = "\x1b[4m";
  codes.reverse = "\x1b[7m";
  for (int colour = 0; colour < 16; ++colour) {
    int host = hostColour(colour, 16);
    codes.foreground[colour] = "\x1b[" + std::to_string(host < 8 ? 30 + host : 82 + host) + "m";
    if (colour < 8) codes.background[colour] = "\x1b[" + std::to_string(40 + host) + "m";
  }
  codes.moveTo = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  codes.moveRight = [](int columns) { return "\x1b[" + std::to_string(columns) + "C"; };
  codes.eraseCells = [](int cells) { return "\x1b[" + std::to_string(cells) + "X"; };
  codes.carriageReturn = "\r";
  codes.down = "\n";
  codes.eraseKeepsBackground = true;
  return codes;
}

class Painter : public ::testing::Test {
 protected:
  void SetUp() override { make(xtermCodes(), Display::Colour16); }

  void make(const TerminalCodes& codes, Display display) {
    char32_t glyphs[256];
    for (int code = 0; code < 256; ++code) glyphs[code] = cp437ToUnicode(static_cast<uint8_t>(code));
    painter = ScreenPainter(codes, display, glyphs);
    painter.setTerminalSize(kVideoRows, kVideoCols);
    for (int cell = 0; cell < kVideoCells; ++cell) put(cell / kVideoCols, cell % kVideoCols, " ", 0x07);
    std::string cleared;
    painter.clear(cleared);
  }

  void put(int row, int column, const char* text, uint8_t attribute) {
    for (; *text; ++text, ++column) {
      page[2 * (row * kVideoCols + column)] = static_cast<uint8_t>(*text);
      page[2 * (row * kVideoCols + column) + 1] = attribute;
    }
  }

  // The picker's box on a row of the star map, its left edge at the given column.
  void drawBox(int left) {
    for (int row = 11; row < 14; ++row) put(row, 0, std::string(80, ' ').c_str(), 0x09);
    put(11, left, "\xDA\xC4\xC4\xC4\xC4\xBF", 0x0E);
    put(12, left, "\xB3    \xB3", 0x0E);
    put(13, left, "\xC0\xC4\xC4\xC4\xC4\xD9", 0x0E);
  }

  std::string update() {
    std::string out;
    painter.update(page, out);
    return out;
  }

  ScreenPainter painter;
  uint8_t page[2 * kVideoCells] = {};
};

TEST_F(Painter, AMovedBoxSendsItsChangedCellsWithShortMovesAndJoinedColours) {
  drawBox(17);
  update();
  drawBox(19);
  // The two unchanged lines of the top and bottom edges are passed over;
  // the two unchanged blanks inside are written again, which is shorter.
  EXPECT_EQ(update(),
            "\x1b[12;18H  \x1b[93m┌\x1b[2C──┐"
            "\r\n\x1b[17C\x1b[94m  \x1b[93m│    │"
            "\r\n\x1b[17C\x1b[94m  \x1b[93m└\x1b[2C──┘");
  EXPECT_EQ(update(), "");
}

TEST_F(Painter, CursorMovesOnlyWhenItIsNotAlreadyThere) {
  put(3, 10, "ab", 0x07);
  std::string out = update();
  EXPECT_EQ(out, "\x1b[4;11Hab");
  out.clear();
  painter.moveCursor(3, 12, out);
  EXPECT_EQ(out, "");
  painter.moveCursor(0, 0, out);
  EXPECT_EQ(out, "\x1b[1;1H");
}

TEST_F(Painter, StylesAreTakenOffByAResetThatKeepsTheRest) {
  put(0, 0, "B", 0x8E);  // blinking yellow
  put(0, 1, "n", 0x0E);
  put(0, 2, "w", 0x1F);
  EXPECT_EQ(update(), "\x1b[5;93mB\x1b(B\x1b[0;93;40mn\x1b[97;44mw");
}

TEST_F(Painter, TheLastColumnLeavesTheCursorWhereTheTerminalPutsIt) {
  // Waiting to wrap, or wrapped on a terminal that ignores the next line
  // feed: a carriage return and a line feed reach the next row either way.
  put(5, 79, "x", 0x07);
  put(6, 0, "y", 0x07);
  EXPECT_EQ(update(), "\x1b[6;80Hx\r\ny");
  // A terminal that wraps at once has its cursor on the next row already.
  TerminalCodes codes = xtermCodes();
  codes.lastCellScrolls = true;
  make(codes, Display::Colour16);
  put(5, 79, "x", 0x07);
  put(6, 0, "y", 0x07);
  EXPECT_EQ(update(), "\x1b[6;80Hx\x1b[7;1Hy");
}

TEST_F(Painter, ARowFurtherDownIsReachedByLineFeedsWhereTheyAreShorter) {
  put(0, 0, "a", 0x07);
  put(1, 0, "b", 0x07);
  put(4, 0, "c", 0x07);
  put(12, 0, "d", 0x07);
  put(13, 10, "e", 0x07);
  put(13, 20, "f", 0x07);
  put(20, 3, "g", 0x07);
  EXPECT_EQ(update(), "a\r\nb\r\n\n\nc\x1b[13;1Hd\r\n\x1b[10Ce\x1b[9Cf\x1b[21;4Hg");
}

TEST_F(Painter, ARunOfLikeBlanksIsErasedAndPassedOver) {
  put(0, 0, std::string(80, ' ').c_str(), 0x1F);
  put(0, 0, "ab", 0x1F);
  put(0, 22, "cd", 0x1F);
  put(0, 32, "ef", 0x1F);
  // Eight blanks cost as much to erase and pass over as to write.
  EXPECT_EQ(update(), "\x1b[97;44mab\x1b[20X\x1b[20Ccd        ef\x1b[K");
}

TEST_F(Painter, AClearShowsTheBlankPageOnlyWhereTheEraseKeepsTheBackground) {
  // Light grey on black is not the terminal's own: without that erase every
  // cell must be written.
  TerminalCodes codes = xtermCodes();
  codes.eraseKeepsBackground = false;
  make(codes, Display::Colour16);
  EXPECT_GE(update().size(), static_cast<size_t>(kVideoCells));
  make(xtermCodes(), Display::Colour16);
  EXPECT_EQ(update(), "");
  // Something else wrote to the terminal: every row is sent again.
  painter.forget();
  std::string out = update();
  int erased = 0;
  for (size_t at = out.find("\x1b[K"); at != std::string::npos; at = out.find("\x1b[K", at + 1)) ++erased;
  EXPECT_EQ(erased, kVideoRows);
  EXPECT_LT(out.size(), 300u);
}

TEST_F(Painter, ABlankRestOfARowIsErasedWhereTheEraseShowsItAsPainted) {
  put(4, 0, std::string(80, ' ').c_str(), 0x10);
  put(4, 0, "ab", 0x1F);
  EXPECT_EQ(update(), "\r\n\n\n\n\x1b[97;44mab\x1b[30m\x1b[K");
  // Blanks that an erase would not show as they are: underlined ones.
  make(xtermCodes(), Display::Mono);
  put(4, 70, "          ", 0x01);
  EXPECT_EQ(update(), "\x1b[5;71H\x1b[4m          ");
  std::string out;
  TerminalCodes codes = xtermCodes();
  codes.eraseKeepsBackground = false;
  make(codes, Display::Colour16);
  put(4, 70, "          ", 0x10);
  out = update();
  EXPECT_NE(out.find("\x1b[30;44m          \r\n"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[K"), std::string::npos);
}

TEST_F(Painter, MonochromeStylesAndTheHiddenCharacter) {
  make(xtermCodes(), Display::Mono);
  put(0, 0, "R", 0x70);
  put(0, 1, "h", 0x00);
  put(0, 2, "U", 0x09);
  EXPECT_EQ(update(), "\x1b[7mR\x1b(B\x1b[m \x1b[1;4mU");
}

TEST_F(Painter, BottomRightCellIsLeftAloneWhereWritingItWouldScroll) {
  TerminalCodes codes = xtermCodes();
  codes.lastCellScrolls = true;
  make(codes, Display::Colour16);
  put(24, 78, "ab", 0x07);
  EXPECT_EQ(update(), "\x1b[25;79Ha");
  painter.setTerminalSize(kVideoRows + 1, kVideoCols);
  EXPECT_EQ(update(), "b");
}

TEST_F(Painter, ALineBelowThePageLeavesNothingAssumedOfTheCursorOrTheStyle) {
  put(3, 10, "ab", 0x1F);
  update();
  std::string out;
  painter.writeLine(kVideoRows, "your turn", out);
  EXPECT_EQ(out, "\x1b[26;1H\x1b(B\x1b[m\x1b[39;49myour turn\x1b[K");
  put(3, 12, "c", 0x1F);
  EXPECT_EQ(update(), "\x1b[4;13H\x1b(B\x1b[0;97;44mc");
}

TEST(TerminalLine, OutsideTextShownAsTheTerminalCan) {
  struct Case {
    const char* text;
    int columns;
    bool utf8;
    const char* shown;
  };
  const Case cases[] = {
      {"Ann is giving orders", 80, true, "Ann is giving orders"},
      {"Ann is giving orders", 9, true, "Ann is gi"},
      // What would steer the terminal: escape sequences, the bell, C1 controls.
      {"a\x1b]0;owned\x07"
       "b\x1b[2Jc\r\nd",
       80, true, "a]0;ownedb[2Jcd"},
      {"x\xc2\x9b"
       "31my",
       80, true, "x31my"},
      {"caf\xc3\xa9 \xe2\x80\x94 ok", 80, true, "café — ok"},
      {"caf\xc3\xa9 \xe2\x80\x94 ok", 80, false, "caf? - ok"},
      {"\xe6\x97\xa5\xe6\x9c\xac", 3, true, "日"},  // two cells each
      {"bad \xff\xc3 end", 80, false, "bad ?? end"},
  };
  // The widths are the locale's, as in the terminal backend.
  ASSERT_TRUE(std::setlocale(LC_CTYPE, "C.UTF-8"));
  for (const Case& c : cases) EXPECT_EQ(terminalLine(c.text, c.columns, c.utf8), c.shown) << c.text;
  std::setlocale(LC_CTYPE, "C");
}

TEST(AppendStyles, JoinsSequencesOfColoursAndStyles) {
  struct Case {
    std::vector<std::string> codes;
    std::string joined;
  } cases[] = {
      {{"\x1b(B\x1b[m", "\x1b[5m", "\x1b[97m", "\x1b[44m"}, "\x1b(B\x1b[0;5;97;44m"},
      {{"\x1b[m\x0f", "\x1b[31m", "\x1b[38;5;130m"}, "\x1b[m\x0f\x1b[31;38;5;130m"},
      {{"\x1b[1m", "\x1b]x", "", "\x1b[4m"}, "\x1b[1m\x1b]x\x1b[4m"},
  };
  for (const Case& c : cases) {
    std::string out;
    appendStyles(c.codes, out);
    EXPECT_EQ(out, c.joined);
  }
}

TEST(Waits, RoundUpSoThatNoWaitEndsEarly) {
  using namespace std::chrono;
  steady_clock::time_point end(seconds(100));
  struct Case {
    steady_clock::duration left;
    int milliseconds;
  } cases[] = {
      {milliseconds(1), 1},       {microseconds(100), 1}, {microseconds(1200), 2},
      {milliseconds(1400), 1400}, {nanoseconds(0), 0},    {microseconds(-50), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(millisecondsUntil(end - c.left, end), c.milliseconds) << c.left.count();
}

}  // namespace
}  // namespace qmx::pc
