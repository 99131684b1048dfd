#include "screens/system.h"

#include <cstdio>

#include "game/savefile.h"
#include "game/seats.h"
#include "game/state.h"
#include "pc/pc.h"
#include "screens/boxes.h"
#include "screens/panes.h"
#include "screens/reports.h"
#include "window/output.h"
#include "window/screen.h"
#include "window/video.h"
#include "window/windows.h"

namespace qmx {

const MenuItem systemMenu[kSystemItems] = {
    {1, " Load Game ", 1, ECload, nullptr},
    {1, " Save Game ", 1, ECsave, nullptr},
    {1, " OS Shell  ", 1, EFsystem, nullptr},
    {1, " Quit Game ", 1, nullptr, nullptr},
};

char saveName[kFileNameSize] = "QUELMORD.QMX";
int16_t systemChoice = 0;

namespace {

constexpr char kDefaultSaveName[] = "QUELMORD.QMX";
constexpr int kNameLength = 56;
// The shell's screen: light grey blanks on black.
constexpr int kShellAttr = 7;

// Asks for a file name, offering saveName, and makes the accepted name,
// normalised, the new default even when the confirmation that follows is
// answered NO. true when the player confirmed "Do you want to <verb> ...".
bool confirmFile(const char* title, const char* verb) {
  InputField field{};
  std::snprintf(field.title, sizeof field.title, "%s", title);
  std::snprintf(field.prompt, sizeof field.prompt, "Name of saved game: ");
  std::snprintf(field.value, sizeof field.value, "%s", saveName);
  field.maxLength = kNameLength;
  field.numeric = 0;
  if (!ESinput(&field)) return false;
  std::snprintf(saveName, sizeof saveName, "%s", field.value);
  EFname(saveName);
  // Room for the longest name: the box cuts the line, the text is whole.
  char question[sizeof saveName + 32];
  std::snprintf(question, sizeof question, "Do you want to %s %s? ", verb, saveName);
  return ESyesno(title, question, 1) != 0;
}

}  // namespace

int16_t ECsysmenu() {
  int top = 0, left = 0;
  EScenter(kSystemItems, 11, &top, &left);
  systemChoice = static_cast<int16_t>(MEpopup(" System ", systemMenu, kSystemItems, systemChoice, top, left));
  if (systemChoice == kQuitItem && ESyesno(" Quit Game ", "Are you sure? ", 1)) return 2;
  return 0;
}

int16_t ECload() {
  if (!confirmFile(" Load Game ", "load")) return 0;
  // A failed load has told the player and left the game as it was.
  if (EFload(saveName)) seatsOfLoadedGame();
  ESstatus();
  ERscores();
  return 0;
}

int16_t ECsave() {
  if (confirmFile(" Save Game ", "save")) EFsave(saveName);
  return 0;
}

int16_t EFsystem() {
  const int shell = Wnew(nullptr);
  const RECT whole = makeRect(0, 0, 24, 79);
  Wplace(shell, &whole);
  Wframe(shell, 0, kShellAttr, nullptr);
  Wfill(shell, &fullRect, ' ', kShellAttr);
  Wrefresh();
  Wgoto(shell, 0, 0);
  Wcursor(shell, 1);
  pc::writeStdout("Type EXIT to return to QUELMORDANIX ...");
  if (pc::dosExec(pc::dosGetEnv("COMSPEC")) == -1) Werror(kTagEFsystem);
  // The game screen is repainted underneath and shows at the next refresh.
  Wclose(shell);
  return 0;
}

void resetSystemState() {
  std::snprintf(saveName, sizeof saveName, "%s", kDefaultSaveName);
  systemChoice = 0;
}

}  // namespace qmx
