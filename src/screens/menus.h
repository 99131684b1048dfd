// Menus: the horizontal menu bar on the bottom line, run once for each
// command a human player gives, and the popups opened from it. While the bar
// waits for a key the arrow keys scroll the report pane.
#pragma once

#include <cstdint>

namespace qmx {

// A command of a menu: 0 stay in the menu, 1 end the player's turn, 2 end
// the game.
using MenuHandler = int16_t (*)();
using MenuHelp = void (*)();

struct MenuItem {
  // Bar items: the item's column in the bar (set by MEmakemenu). Popup
  // items: 1 selectable, 0 skipped by the Up and Down keys.
  int16_t column;
  char text[80];        // as shown, with its surrounding blanks
  int16_t hotIndex;     // position of the hot letter in text
  MenuHandler handler;  // or null
  MenuHelp help;        // run on F1; or null
};

// Virtual screen of the menu bar, -1 while there is none.
extern int16_t menuBar;
// The highlighted bar item; kept between MErun calls and between players,
// so the bar reopens on the last command given.
extern int16_t menuChoice;

// Attributes of the menus.
constexpr int kMenuAttr = 112;       // black on light grey
constexpr int kMenuHotAttr = 116;    // red on light grey
constexpr int kMenuHiliteAttr = 31;  // white on blue
constexpr int kMenuFrameAttr = 113;  // blue on light grey

// Builds the bar on the bottom line; sets the items' columns.
void MEmakemenu(const char* title, MenuItem* items, int count);
// Runs the bar until one command has been chosen and run; its result.
int16_t MErun(const MenuItem* items, int count);
// A popup whose interior's top-left corner is (top, left), opened on item
// `start` (the first item when negative). The chosen item's handler has run
// when it returns; the result is the item's index, -1 after Esc.
int MEpopup(const char* title, const MenuItem* items, int count, int start, int top, int left);
void MEclose();
// One item in the normal colours, its hot letter in red.
void MEitem(int vs, int row, int column, const char* text, int hotIndex);
// One item highlighted.
void MEhilite(int vs, int row, int column, const char* text);

// menuBar -1 (without closing anything), menuChoice 0.
void resetMenuState();

}  // namespace qmx
