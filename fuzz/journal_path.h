// Any bytes as a journal: read and checked as --replay reads a file, then,
// when the reader takes them (the checksums aside, which no mutation
// forges), replayed through the whole program on the headless machine, as
// fast as it goes, to their end. The fuzz target and the regression test
// both come through here.
//
// Whatever the file holds, the program must end as a replay ends: the same
// to the end (status 0), a difference (status 3), or an ending of the
// program's own that the journal led it to (status 1: a fatal error, such
// as an OS shell that cannot start). No other exception, and under the
// sanitizers no read or write out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "../tools/replay.h"
#include "pc/journal/reader.h"

namespace qmx::fuzzing {

inline std::string replayJournal(const uint8_t* data, std::size_t size) {
  namespace journal = pc::journal;
  // The file as --replay reads it: refused or not, nothing may go wrong.
  journal::parseJournal(data, size);

  auto read = journal::parseJournal(data, size, true);
  if (!std::holds_alternative<journal::Contents>(read)) return {};
  journal::Prepared prepared;
  prepared.replay = journal::Replay{std::move(std::get<journal::Contents>(read)), 0, journal::AtEnd::stop};
  const replay::Outcome outcome = replay::replayPrepared(std::move(prepared));
  if (!outcome.crash.empty()) return "the program failed: " + outcome.crash;
  if (outcome.status != 0 && outcome.status != 1 && outcome.status != journal::kReplayDiffers) {
    return "the program ended with status " + std::to_string(outcome.status) + "\n" + outcome.stderrText;
  }
  return {};
}

}  // namespace qmx::fuzzing
