// Replaying a journal on the headless machine, as fast as it goes: the whole
// program runs from the journal's start to its end, where it stops (status 0,
// "replay: N keys, all screens the same" on the standard error stream), or to
// the first difference (status 3, and where it is). Nothing on disk is read
// or written but the journal itself. Used by qmx-replay, the journal tests
// and the journal fuzzer.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/program.h"
#include "pc/headless.h"
#include "pc/journal/session.h"
#include "screendump.h"

namespace qmx::replay {

struct Outcome {
  std::string refused;          // why the journal was not replayed; "" when it was
  int status = -1;              // the program's exit status
  bool endsInJournal = false;   // the journal ends where the program ended
  std::string stderrText;       // what the program wrote there
  std::string screen;           // the screen at the end
  std::string screenDump;       // the same with the cursor and the attributes (screendump.h)
  std::vector<pc::Tone> tones;  // the tones the machine was given
  std::string crash;            // an exception the program never throws
};

// Replays what `prepare` opened (a journal to replay, and perhaps one to
// record the replay into).
inline Outcome replayPrepared(pc::journal::Prepared prepared) {
  Outcome outcome;
  const std::vector<pc::journal::Record>& records = prepared.replay->contents.records;
  outcome.endsInJournal = !records.empty() && std::holds_alternative<pc::journal::Exit>(records.back());
  resetProgramState();
  pc::HeadlessBackend* machine = pc::installHeadless();
  const std::vector<std::string> args = pc::journal::start(std::move(prepared), {"QUELMORD"});
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  try {
    gameMain(static_cast<int>(args.size()), argv.data());
  } catch (const pc::ProgramExit& exit) {
    outcome.status = exit.status;
  } catch (const std::exception& error) {
    outcome.crash = error.what();
  }
  outcome.stderrText = machine->stderrText();
  outcome.screen = machine->screenText();
  outcome.tones = machine->tones();
  outcome.screenDump = tools::screenDump(*machine, 0);
  // The program's records go before the machine they drew on.
  resetProgramState();
  pc::installHeadless();
  return outcome;
}

// Replays the journal in the file `path`; records the replay into `record`
// when it is not "".
inline Outcome replayFile(const std::string& path, const std::string& record = "") {
  pc::journal::Plan plan;
  plan.replay = path;
  plan.record = record;
  plan.speed = 0;
  plan.atEnd = pc::journal::AtEnd::stop;
  auto prepared = pc::journal::prepare(plan);
  if (const std::string* problem = std::get_if<std::string>(&prepared)) {
    Outcome outcome;
    outcome.refused = *problem;
    return outcome;
  }
  return replayPrepared(std::move(std::get<pc::journal::Prepared>(prepared)));
}

// The replay went to the journal's end with every screen as recorded.
inline bool sameToTheEnd(const Outcome& outcome) {
  return outcome.refused.empty() && outcome.crash.empty() && outcome.status != pc::journal::kReplayDiffers &&
         outcome.stderrText.find("keys, all screens the same") != std::string::npos;
}

}  // namespace qmx::replay
