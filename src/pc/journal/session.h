// Starting a journal from what the command line (or a page's address) asks:
// the journal to replay is read and checked, and the one to record created,
// before the machine is started, so that a refusal is a plain message on a
// terminal that was never taken over. Then the journal goes between the
// program and the installed backend.
//
//   auto prepared = journal::prepare({.record = ..., .replay = ...});
//   if (auto* error = std::get_if<std::string>(&prepared)) ...  // "FILE is not a journal"
//   installTerminal(options, sound);
//   args = journal::start(std::move(std::get<journal::Prepared>(prepared)), args);
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc/journal/layer.h"

namespace qmx::pc::journal {

struct Plan {
  std::string record;  // the journal to write, or ""
  std::string replay;  // the journal to play back, or ""
  double speed = 1;    // of the replay: 1 the original pace, 0 as fast as possible
  AtEnd atEnd = AtEnd::playOn;
};

struct Prepared {
  std::optional<Replay> replay;
  std::unique_ptr<Writer> writer;
};

// The journals of the plan opened, or what is wrong (a line for the standard
// error stream, without the program's name).
std::variant<Prepared, std::string> prepare(const Plan& plan);

// Puts the journal, if the plan asked for one, between the program and the
// installed backend. Returns the program's arguments (its name first): the
// replayed journal's after the name, else `args` as they are.
std::vector<std::string> start(Prepared prepared, std::vector<std::string> args);

}  // namespace qmx::pc::journal
