#include "screens/menus.h"

#include <algorithm>
#include <cstring>

#include "game/state.h"
#include "screens/boxes.h"
#include "screens/panes.h"
#include "window/library.h"

namespace qmx {

int16_t menuBar = -1;
int16_t menuChoice = 0;

namespace {

int upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

int hotLetter(const MenuItem& item) { return upper(static_cast<unsigned char>(item.text[item.hotIndex])); }

bool printable(int key) { return key >= 32 && key <= 126; }

// The first item, in table order, whose hot letter is the key; -1 for none.
int itemForKey(const MenuItem* items, int count, int key) {
  for (int i = 0; i < count; ++i)
    if (hotLetter(items[i]) == upper(key)) return i;
  return -1;
}

// One step up (-1) or down (+1) from item c with wrap-around, on over the
// items that are not selectable. A table without a selectable item leaves
// the step where it landed instead of circling for ever.
int stepSelectable(const MenuItem* items, int count, int c, int step) {
  for (int tries = 0; tries < count; ++tries) {
    c = (c + step + count) % count;
    if (items[c].column != 0) break;
  }
  return c;
}

// Moves the report pane's view by the scrolling keys of the bar. t is the
// content row at the top of the view, h + 1 the rows the view shows; the
// view never passes the point where row reportRows is the bottom row shown.
// false for a key that is not a scrolling key.
bool scrollReport(int key) {
  const int window = VSwindow(reportPane);
  RECT interior;
  Wrect(window, &interior, 0);
  const int h = interior.bottom - interior.top;
  const int t = vscreens[reportPane]->viewRow;
  switch (key) {
    case kKeyUp:
      if (t > 0) VSscroll(window, 0, 1);
      return true;
    case kKeyDown:
      if (t < reportRows - h) VSscroll(window, 1, 1);
      return true;
    case kKeyPgUp:
      VSscroll(window, 0, std::min(h, t));
      return true;
    case kKeyPgDn: {
      const int n = std::min(h, reportRows - h - t);
      if (n > 0) VSscroll(window, 1, n);
      return true;
    }
    case kKeyHome:
      VSscroll(window, 0, t);
      return true;
    case kKeyEnd:
      if (reportRows - h > t) VSscroll(window, 1, reportRows - h - t);
      return true;
    default:
      return false;
  }
}

void barItem(const MenuItem* items, int i) { MEitem(menuBar, 0, items[i].column, items[i].text, items[i].hotIndex); }

void barHilite(const MenuItem* items, int i) { MEhilite(menuBar, 0, items[i].column, items[i].text); }

}  // namespace

void MEitem(int vs, int row, int column, const char* text, int hotIndex) {
  VSputs(vs, row, column, kVSAll, text, kMenuAttr);
  VSputs(vs, row, column + hotIndex, 1, text + hotIndex, kMenuHotAttr);
}

void MEhilite(int vs, int row, int column, const char* text) { VSputs(vs, row, column, kVSAll, text, kMenuHiliteAttr); }

void MEmakemenu(const char* title, MenuItem* items, int count) {
  int column = 0;
  for (int i = 0; i < count; ++i) {
    items[i].column = static_cast<int16_t>(column);
    column += static_cast<int>(std::strlen(items[i].text));
  }
  const RECT bar = makeRect(23, 1, 23, 78);
  const int vs = VSnew(1, 78, &bar, title, kMenuFrameAttr);
  if (vs < 0) Werror(kTagMEmakemenu);
  menuBar = static_cast<int16_t>(vs);
  VSfill(menuBar, &fullRect, ' ', kMenuAttr);
  for (int i = 0; i < count; ++i) barItem(items, i);
  barHilite(items, 0);
}

int16_t MErun(const MenuItem* items, int count) {
  for (;;) {
    Wkeyready();
    int key = ESgetkey();
    if (key == kKeyEnter) key = items[menuChoice].text[items[menuChoice].hotIndex];
    if (printable(key)) {
      const int chosen = itemForKey(items, count, key);
      if (chosen < 0) {
        ESbuzz();
        continue;
      }
      barItem(items, menuChoice);
      menuChoice = static_cast<int16_t>(chosen);
      barHilite(items, menuChoice);
      Wkeyready();
      if (items[chosen].handler) return items[chosen].handler();
      ESbuzz();
    } else if (key == kKeyRight || key == kKeyLeft) {
      barItem(items, menuChoice);
      menuChoice = static_cast<int16_t>((menuChoice + (key == kKeyRight ? 1 : count - 1)) % count);
      barHilite(items, menuChoice);
    } else if (key == kKeyF1) {
      if (items[menuChoice].help) items[menuChoice].help();
    } else if (key != kKeyAltX && !scrollReport(key)) {
      ESbuzz();
    }
  }
}

int MEpopup(const char* title, const MenuItem* items, int count, int start, int top, int left) {
  int width = 0;
  for (int i = 0; i < count; ++i) width = std::max(width, static_cast<int>(std::strlen(items[i].text)));
  const RECT interior = makeRect(top, left, top + count - 1, left + width - 1);
  const int popup = VSnew(count, width, &interior, title, kMenuFrameAttr);
  if (popup < 0) Werror(kTagMEpopup);
  VSfill(popup, &fullRect, ' ', kMenuAttr);
  for (int i = 0; i < count; ++i) MEitem(popup, i, 0, items[i].text, items[i].hotIndex);

  int c = start < 0 ? 0 : start;
  if (items[c].column == 0) c = stepSelectable(items, count, c, 1);
  MEhilite(popup, c, 0, items[c].text);

  for (;;) {
    Wkeyready();
    int key = ESgetkey();
    if (key == kKeyEnter) key = items[c].text[items[c].hotIndex];
    if (printable(key)) {
      const int chosen = itemForKey(items, count, key);
      if (chosen < 0) {
        ESbuzz();
        continue;
      }
      MEitem(popup, c, 0, items[c].text, items[c].hotIndex);
      MEhilite(popup, chosen, 0, items[chosen].text);
      Wkeyready();
      // Closed first, so that the command's own boxes appear without it.
      VSclose(popup);
      if (items[chosen].handler) items[chosen].handler();
      return chosen;
    }
    if (key == kKeyEsc) {
      VSclose(popup);
      return -1;
    }
    if (key == kKeyUp || key == kKeyDown) {
      MEitem(popup, c, 0, items[c].text, items[c].hotIndex);
      c = stepSelectable(items, count, c, key == kKeyDown ? 1 : -1);
      MEhilite(popup, c, 0, items[c].text);
    } else if (key == kKeyF1) {
      if (items[c].help) items[c].help();
    } else if (key != kKeyAltX) {
      ESbuzz();
    }
  }
}

void MEclose() {
  VSclose(menuBar);
  menuBar = -1;
}

void resetMenuState() {
  menuBar = -1;
  menuChoice = 0;
}

}  // namespace qmx
