/*
 * Fills the report pane, or a box beside the map marker, with what the player whose turn it is may
 * see. The pane reports start with ESreport, which clears, titles and rewinds the pane, then write
 * their rows and set the shared reportRows, the limit for scrolling. Production, garrisons, the
 * system box and the colours of systems come from the player's intel, while fleets, deployments
 * and scores are read from the live game state. The pane reports do not call Wrefresh themselves;
 * ERsysdata does, because it waits for a key while its box is open.
 */
#include "screens/reports.h"

#include <cstdio>
#include <cstring>

#include "game/generation.h"
#include "game/state.h"
#include "screens/boxes.h"
#include "screens/fields.h"
#include "screens/panes.h"
#include "window/library.h"

namespace qmx {

const MenuItem inspectMenu[kInspectItems] = {
    {1, " System Data          ", 1, ERsysdata, nullptr},    {1, " Production Rates     ", 1, ERproduction, nullptr},
    {1, " Garrison Strengths   ", 1, ERgarrison, nullptr},   {1, " Fleets               ", 1, ERfleets, nullptr},
    {1, " Current Deployment   ", 1, ERdeployment, nullptr}, {1, " Distance from System ", 1, ERdistance, nullptr},
    {1, " All Players' Scores  ", 1, ERscores, nullptr},
};

int16_t inspectChoice = 0;

namespace {

constexpr char kRightArrow = 26;

// Looked up anew on each call, so it follows currentPlayer when the turn passes on.
Player& me() { return *players[currentPlayer]; }

// Systems in index order, two to a row, each with its figure ("?" when
// negative: the player has no information) in the colour the player knows
// the system by. reportRows ends on the last row.
void twoColumnReport(const char* title, const int16_t* figures) {
  ESreport(title);
  for (int i = 0; i < systemCount; ++i) {
    char entry[40];
    if (figures[i] < 0)
      std::snprintf(entry, sizeof entry, "%-8s  ?", systems[i]->name);
    else
      std::snprintf(entry, sizeof entry, "%-8s  %d", systems[i]->name, figures[i]);
    // System 5 goes to row 5 / 2 = 2 and, being odd, to the right-hand column at 18; system 4
    // shares that row at column 1.
    VSputs(reportPane, i / 2, i % 2 == 0 ? 1 : 18, kVSAll, entry, me().intel[i].knownColour);
  }
  // Seven systems have indices 0 to 6 and fill rows 0 to 3: (7 - 1) / 2 = 3.
  reportRows = static_cast<int16_t>((systemCount - 1) / 2);
}

// " %-16s %-5d Points ", written without a general formatter: the scores are
// shown twice in every player turn.
void scoreLine(char (&line)[48], const Player& player) {
  // The sum is 37 characters, where 11 is the length of the longest 32-bit number, "-2147483648";
  // the strict comparison leaves room for the closing zero.
  static_assert(1 + 16 + 1 + 11 + 8 < sizeof line && kNameSize <= 16, "a score line always fits");
  char* out = line;
  *out++ = ' ';
  // strnlen stops at the end of the array, so a name that fills it without a closing zero is not
  // read past its end.
  out = putField(out, player.name, strnlen(player.name, sizeof player.name), 16);
  *out++ = ' ';
  out = putNumber(out, player.score, 5);
  out = putField(out, " Points ", 8, 8);
  *out = '\0';
}

}  // namespace

// Leaves reportRows alone: a report that did not set it after this call would keep the scroll
// limit of the report before it.
void ESreport(const char* title) {
  const int window = VSwindow(reportPane);
  VSfill(reportPane, &fullRect, ' ', kPaneAttr);
  Wframe(window, 3, kPaneAttr, title);  // double line
  VSscroll(window, 0, kVSAll);
}

int16_t ECinspect() {
  int top = 0, left = 0;
  // 22 is the length of each item text in inspectMenu, padding included; a longer item needs both
  // changed.
  EScenter(kInspectItems, 22, &top, &left);
  inspectChoice = static_cast<int16_t>(MEpopup(" Inspect ", inspectMenu, kInspectItems, inspectChoice, top, left));
  return 0;
}

int16_t ERproduction() {
  int16_t figures[kMaxSystems];
  // Only the first systemCount figures are filled, and twoColumnReport reads no further.
  for (int i = 0; i < systemCount; ++i) figures[i] = me().intel[i].knownProduction;
  twoColumnReport(" Production Rates ", figures);
  return 0;
}

int16_t ERgarrison() {
  int16_t figures[kMaxSystems];
  for (int i = 0; i < systemCount; ++i) figures[i] = me().intel[i].knownGarrison;
  twoColumnReport(" Garrison Strengths ", figures);
  return 0;
}

int16_t ERdistance() {
  ESprompt(" Distance from System ", "Select system from which to measure distances ...");
  const int picked = ESpickbase();
  ESendprompt();
  // The prompt and the marker go before the result is tested, so a cancelled pick leaves neither
  // behind. The pane then still shows the earlier report, since ESreport has not run yet.
  ESunmark();
  if (picked < 0) {
    ESbuzz();
    return 0;
  }
  char title[40];
  std::snprintf(title, sizeof title, " Distance from %s ", systems[picked]->name);
  twoColumnReport(title, systems[picked]->travelTime);
  return 0;
}

int16_t ERfleets() {
  ESreport(" Fleets ");
  reportRows = 0;
  int row = 0;
  for (const Fleet* f = fleetHead; f; f = f->next) {
    // Under fog of war only the player's own fleets are listed. A skipped fleet does not advance
    // row, so the list has no gaps.
    if (fogOfWar != 0 && f->player != currentPlayer) continue;
    const int colour = players[f->player]->colour;
    // Symbol and blank take columns 1 and 2, and the text follows at 3. They are written apart
    // because the symbol may blink while the text keeps the owner's plain colour.
    const char symbol[3] = {static_cast<char>(fleetSymbol(*f)), ' ', '\0'};
    VSputs(reportPane, row, 1, kVSAll, symbol, fleetAttr(*f));
    char line[48];
    std::snprintf(line, sizeof line, "%4d: %-8s %c %-8s: %2d", f->ships, systems[f->origin]->name, kRightArrow,
                  systems[f->destination]->name, f->turnsLeft);
    VSputs(reportPane, row, 3, kVSAll, line, colour);
    ++row;
  }
  // A saved game may hold more fleets than a game number can count.
  reportRows = clamp16(row - 1);
  return 0;
}

// Unlike the fleets report, reportRows ends as the number of lines, one
// past the last row: the view can scroll one blank row below the list.
int16_t ERdeployment() {
  ESreport(" Current Deployment ");
  reportRows = 0;
  for (int i = 0; i < systemCount; ++i) {
    const StarSystem& s = *systems[i];
    // A negative deployTarget means no standing deployment; it must be skipped here because the
    // value is used as an index into systems below.
    if (s.owner != currentPlayer || s.deployTarget < 0) continue;
    char line[48];
    std::snprintf(line, sizeof line, " %4d Ships: %-8s %c %-8s", s.deployCount, s.name, kRightArrow,
                  systems[s.deployTarget]->name);
    // reportRows doubles as the row counter, so it must be 0 before the loop.
    VSputs(reportPane, reportRows, 0, kVSAll, line, me().colour);
    ++reportRows;
  }
  return 0;
}

// Every living player, computer players included, also under fog of war.
int16_t ERscores() {
  ESreport(" Player Scores ");
  reportRows = 0;
  // Player numbers start at 1.
  for (int p = 1; p <= playerCount; ++p) {
    const Player& player = *players[p];
    if (!player.alive) continue;
    char line[48];
    scoreLine(line, player);
    VSputs(reportPane, reportRows, 0, kVSAll, line, player.colour);
    ++reportRows;
  }
  return 0;
}

int16_t ERsysdata() {
  ESprompt(" System Data ", "Select system to inspect ...");
  const int picked = ESpickbase();
  ESendprompt();
  if (picked < 0) {
    ESbuzz();
    ESunmark();
    return 0;
  }
  int top = 0, left = 0;
  ESnearcursor(&top, &left);
  // The corners are inclusive: top to top + 5 gives the 6 rows, left to left + 21 the 22 columns.
  const int box =
      ESnew(6, 22, makeRect(top, left, top + 5, left + 21), " System Data ", kDialogFrameAttr, kDialogTextAttr);
  const SystemIntel& seen = me().intel[picked];
  char rows[6][40];
  std::snprintf(rows[0], sizeof rows[0], " System:     %s", systems[picked]->name);
  std::snprintf(rows[1], sizeof rows[1], " Distance:   %-2d", TravelTime(me().baseSystem, picked));
  std::snprintf(rows[2], sizeof rows[2], " Turn:       %d", seen.lastSeenTurn);
  // The sign is tested before the value serves as an index into players.
  if (seen.knownOwner < 0)
    std::snprintf(rows[3], sizeof rows[3], " Owner:      ?");
  else
    std::snprintf(rows[3], sizeof rows[3], " Owner:      %s", players[seen.knownOwner]->name);
  if (seen.knownProduction < 0)
    std::snprintf(rows[4], sizeof rows[4], " Production: ?");
  else
    std::snprintf(rows[4], sizeof rows[4], " Production: %-3d", seen.knownProduction);
  if (seen.knownGarrison < 0)
    std::snprintf(rows[5], sizeof rows[5], " Garrison:   ?");
  else
    std::snprintf(rows[5], sizeof rows[5], " Garrison:   %-4d", seen.knownGarrison);
  for (int row = 0; row < 6; ++row) VSputs(box, row, 0, kVSAll, rows[row], kDialogTextAttr);
  Wrefresh();
  ESgetkey();
  ESclose(box);
  // Unlike in ERdistance, the marker stays until the box is closed, so the player sees which
  // system the figures belong to.
  ESunmark();
  return 0;
}

void resetReportsState() { inspectChoice = 0; }

}  // namespace qmx
