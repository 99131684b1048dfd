// Boxes and dialog primitives: every box of the game is opened with ESnew
// and closed with ESclose; the conversations with the player (keys with the
// global quit key, messages, the prompt line, input fields, yes/no questions
// and the system picker on the star map) are built on them.
#pragma once

#include <cstdint>

#include "screens/keys.h"
#include "window/screen.h"

namespace qmx {

// Colours of the dialog boxes: frame light grey on magenta, text white on
// magenta.
constexpr int kDialogFrameAttr = 87;
constexpr int kDialogTextAttr = 95;

// The error buzz.
constexpr int kBuzzHz = 100;
constexpr int kBuzzMs = 100;
void ESbuzz();

// An input question, filled by the caller and updated by ESinput.
struct InputField {
  char title[80];
  char prompt[80];
  char value[80];  // in: shown first; out: the accepted text
  int16_t maxLength;
  int16_t numeric;  // 1: digits only, within minimum..maximum
  int16_t minimum;
  int16_t maximum;
};

// Virtual screens of the open prompt line and map marker.
extern int16_t promptBox;
extern int16_t markerBox;
// The marker's map cell; kept after the marker closes, for ESnearcursor.
extern int16_t mapCursorRow;
extern int16_t mapCursorCol;

// Opens a box whose interior is rect (moved back onto the screen when its
// frame would pass the right or bottom edge), filled with blanks in
// fillAttr. A title (also "") gives a frame in frameAttr. Out of slots or
// memory is fatal ("ESnew").
int ESnew(int rows, int columns, RECT rect, const char* title, int frameAttr, int fillAttr);
void ESclose(int box);

// Waits for a key. Alt-X asks whether to quit; YES ends the program, NO
// hands the caller 394 like any other key.
int ESgetkey();
// The orderly end after a quit: shutdown, a cleared screen, exit status 0.
[[noreturn]] void ESquit();

// Top-left interior corner of a centred box (one row above true centre).
void EScenter(int rows, int columns, int* top, int* left);
// Top-left interior corner of a box beside the map marker.
void ESnearcursor(int* top, int* left);

// A one-line message on the bottom bar; tone 0 for none; wait != 0 waits
// for a key. The box closes without a refresh, so the text stays visible
// until the next one.
void ESmessage(const char* text, int tone, int wait);
// A one-line box at (top, left) as wide as the text; closes without refresh.
void ESnote(const char* title, const char* text, int top, int left, int tone);

// The prompt line on the bottom bar, open until ESendprompt.
void ESprompt(const char* title, const char* text);
void ESendprompt();

// 1 when a value was accepted (stored in field->value), 0 on Esc.
int ESinput(InputField* field);
// 1 yes, 0 no; cannot be cancelled.
int ESyesno(const char* title, const char* question, int defaultAnswer);

// Lets the player move a marker over the map; the system under it on
// Enter, or -1 (empty cell, Esc). The marker stays open: ESunmark closes it.
int ESpick(int attr, int row, int column);
// The first pick of the order commands and reports: the marker starts on the
// current player's base, in his colour.
int ESpickbase();
// Opens the marker around map cell (row, column).
void ESmark(int attr, int row, int column);
void ESunmark();

// promptBox and markerBox -1, map cursor (0, 0).
void resetBoxesState();

}  // namespace qmx
