// The painter: what to send a terminal to bring what it shows to the video
// page, in few bytes. It keeps its own copy of what the terminal shows,
// where the terminal's cursor is and the style it writes in, so that only
// changed cells are sent, the cursor is moved only where the next cell is not
// already under it, and a change of colours and styles goes out as one
// control sequence where the terminal's codes allow. Pure (the terminal's
// codes are given to it), so that its output is tested without a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "pc/terminal/look.h"

namespace qmx::pc {

// A terminal's control strings, as its description gives them.
struct TerminalCodes {
  std::string plain;                                 // every style and colour off
  std::string defaultColours;                        // the terminal's own colours
  std::string clear;                                 // clears the screen and homes the cursor
  std::string clearToEnd;                            // clears the rest of the row; the cursor stays
  std::function<std::string(int cells)> eraseCells;  // clears cells from the cursor on, which stays; may be empty
  std::string bold, blink, underline, reverse;
  std::string foreground[16];  // by PC colour, as CellLook numbers them
  std::string background[8];
  std::function<std::string(int row, int column)> moveTo;
  std::function<std::string(int columns)> moveRight;  // may be empty
  std::string carriageReturn;                         // to the row's first column; may be empty
  std::string down;                                   // one row down, the column kept or not; may be empty
  bool eraseKeepsBackground = false;                  // a clear fills with the current background
  bool lastCellScrolls = false;                       // writing the bottom-right cell scrolls the screen
};

// Appends control strings, joined into one "ESC [ ... m" where they are all
// of that form (a prefix before such a sequence goes out first).
void appendStyles(const std::vector<std::string>& codes, std::string& out);

class ScreenPainter {
 public:
  ScreenPainter() = default;
  // glyphs: the character shown for each character code.
  ScreenPainter(TerminalCodes codes, Display display, const char32_t glyphs[256]);

  // The terminal's size in cells; the page sits in its top-left corner.
  void setTerminalSize(int rows, int columns);
  // Something else wrote to the terminal: nothing on it is known.
  void forget();
  // Clears the terminal to blanks in light grey on black.
  void clear(std::string& out);
  // Brings the terminal to the page: a character and an attribute per cell.
  void update(const uint8_t* page, std::string& out);
  void moveCursor(int row, int column, std::string& out);
  // The terminal's own style and colours, for handing it back.
  void plainStyle(std::string& out);
  // A row below the page: the text (fit to the terminal already) in the
  // terminal's own style, the rest of the row cleared.
  void writeLine(int row, const std::string& text, std::string& out);

 private:
  const std::string& text(const uint8_t* cell) const;
  bool erasedAsPainted() const;
  bool blankToEnd(const uint8_t* page, int row, int column) const;
  int blankRun(const uint8_t* page, int row, int column) const;
  void reach(int row, int column, const uint8_t* page, std::string& out);
  std::string moveDown(int row, int column) const;
  void setLook(const CellLook& look, std::string& out);

  TerminalCodes codes_;
  Display display_ = Display::Mono;
  std::string glyph_[256];
  bool skipLastCell_ = false;

  uint8_t shown_[2 * kVideoCells] = {};
  bool shownKnown_ = false;
  int row_ = -1;  // the terminal's cursor; -1: not known
  int column_ = -1;
  CellLook look_ = {};
  bool lookKnown_ = false;
};

}  // namespace qmx::pc
