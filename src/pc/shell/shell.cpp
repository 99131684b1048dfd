#include "pc/shell/shell.h"

#include <cstdio>
#include <string>

#include "pc/pc.h"
#include "pc/shell/commands.h"
#include "pc/shell/lineinput.h"
#include "pc/teletype.h"

namespace qmx::pc {

namespace {

constexpr const char* kPrompt = "C:\\>";

void ignoreBreak() {}

// A disk error during a command: said on the console, and the command's
// request fails, as when a DOS user answers "Fail".
void reportDiskError(int code, uint16_t ax) {
  const char* kind = code == kDosWriteProtected  ? "Write protect error"
                     : code == kDosDriveNotReady ? "Not ready error"
                     : code == kDosWriteFault    ? "Write fault error"
                     : code == kDosReadFault     ? "Read fault error"
                                                 : "General failure";
  char line[64];
  if (ax & 0x8000) {
    std::snprintf(line, sizeof line, "%s on a device\r\n", kind);
  } else {
    std::snprintf(line, sizeof line, "%s on drive %c\r\n", kind, 'A' + (ax & 0xFF) % 26);
  }
  teletypeWrite(line);
}

// The program's handlers, put aside while the interpreter runs and given
// back however it ends.
class OwnHandlers {
 public:
  OwnHandlers()
      : ctrlC_(getCtrlCVector()), ctrlBreak_(getCtrlBreakVector()), criticalError_(getCriticalErrorHandler()) {
    setCtrlCVector(ignoreBreak);
    setCtrlBreakVector(ignoreBreak);
    setCriticalErrorHandler(reportDiskError);
  }
  ~OwnHandlers() {
    setCtrlCVector(ctrlC_);
    setCtrlBreakVector(ctrlBreak_);
    setCriticalErrorHandler(criticalError_);
  }
  OwnHandlers(const OwnHandlers&) = delete;
  OwnHandlers& operator=(const OwnHandlers&) = delete;

 private:
  BreakHandler ctrlC_;
  BreakHandler ctrlBreak_;
  CriticalErrorHandler criticalError_;
};

}  // namespace

int runBuiltInShell() {
  OwnHandlers handlers;
  // Off the line the program may have left the cursor on, and one blank line.
  teletypeWrite("\r\n\r\n");
  std::string previous;
  for (;;) {
    teletypeWrite(kPrompt);
    std::string line = readLine(previous);
    const CommandResult result = runCommand(line);
    if (result == CommandResult::Exit) return 0;
    if (result == CommandResult::Spoke) teletypeWrite("\r\n");
    if (!line.empty()) previous = std::move(line);
  }
}

}  // namespace qmx::pc
