// qmx-replay: replays journals (quelmordanix --record) on the headless
// machine, as fast as it goes, and says for each whether every screen was the
// one recorded, or where the replay differs, with the screen there.
//
//   qmx-replay [--record FILE] [--screen] JOURNAL...
//
// Printed for each journal: "JOURNAL: " and what the program said on its
// standard error stream ("quelmordanix: replay: N keys, all screens the
// same", or where the replay differs and what differed). --screen adds the
// screen at the end as screendump.h prints it, then "exit STATUS" when the
// program ended where the journal ends, or "waits" when a player would take
// over there. --record writes the replay of the (one) journal as a journal
// again. Nothing on disk is read or written but the journals.
// Exit status 0 when every journal replayed the same to its end, 1 when one
// was refused or differs, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replay.h"

int main(int argc, char** argv) {
  std::string record;
  bool screen = false;
  std::vector<std::string> journals;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc) {
      record = argv[++i];
    } else if (std::strcmp(argv[i], "--screen") == 0) {
      screen = true;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      journals.clear();
      break;
    } else {
      journals.emplace_back(argv[i]);
    }
  }
  if (journals.empty() || (!record.empty() && journals.size() > 1)) {
    std::fputs("usage: qmx-replay [--record FILE] [--screen] JOURNAL...\n", stderr);
    return 2;
  }
  int status = 0;
  for (const std::string& journal : journals) {
    const qmx::replay::Outcome outcome = qmx::replay::replayFile(journal, record);
    if (!outcome.refused.empty()) {
      std::printf("%s: refused: %s\n", journal.c_str(), outcome.refused.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s", journal.c_str(), outcome.stderrText.c_str());
    if (screen) {
      std::fputs(outcome.screenDump.c_str(), stdout);
      std::printf(outcome.endsInJournal ? "exit %d\n" : "waits\n", outcome.status);
    }
    if (!outcome.crash.empty()) std::printf("the program failed: %s\n", outcome.crash.c_str());
    if (!qmx::replay::sameToTheEnd(outcome)) {
      std::printf("the screen there:\n%s\n", outcome.screen.c_str());
      status = 1;
    }
  }
  return status;
}
