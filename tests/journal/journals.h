// Journals for the tests: a scenario recorded into one, a journal read back
// or written from its records (so that a test can alter a record), and the
// headless replay of tools/replay.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../../tools/replay.h"
#include "pc/journal/reader.h"
#include "pc/journal/session.h"
#include "pc/journal/writer.h"
#include "scenarios/harness.h"

namespace qmx::journaltest {

namespace journal = pc::journal;

// Plays the scenario with its session recorded into `path`.
inline scenario::Outcome recordScenario(scenario::Scenario played, const std::string& path) {
  std::vector<std::string> args = {"QUELMORD.EXE"};
  args.insert(args.end(), played.args.begin(), played.args.end());
  auto before = played.before;
  played.before = [=](scenario::ScenarioMachine& machine) {
    if (before) before(machine);
    journal::Plan plan;
    plan.record = path;
    auto prepared = journal::prepare(plan);
    ASSERT_TRUE(std::holds_alternative<journal::Prepared>(prepared));
    journal::start(std::move(std::get<journal::Prepared>(prepared)), args);
  };
  return scenario::play(played);
}

inline journal::Contents contentsOf(const std::string& path) {
  auto read = journal::readJournal(path);
  if (const auto* refusal = std::get_if<journal::Refusal>(&read)) {
    ADD_FAILURE() << journal::refusalMessage(path, *refusal);
    return {};
  }
  return std::get<journal::Contents>(std::move(read));
}

// Writes the records as the journal of a session would.
inline void writeJournal(const std::string& path, const journal::Contents& contents) {
  std::string error;
  auto writer = journal::Writer::create(path, &error);
  ASSERT_TRUE(writer) << error;
  writer->begin(contents.header);
  for (const journal::Record& record : contents.records) {
    if (const auto* checks = std::get_if<journal::Checks>(&record)) {
      for (uint64_t i = 0; i < checks->count; ++i) writer->check(checks->answer);
    } else {
      writer->append(record);
    }
  }
  if (contents.finished) writer->finish();
}

// The records of one kind, in order.
template <class T>
std::vector<T> recordsOf(const journal::Contents& contents) {
  std::vector<T> found;
  for (const journal::Record& record : contents.records) {
    if (const T* wanted = std::get_if<T>(&record)) found.push_back(*wanted);
  }
  return found;
}

}  // namespace qmx::journaltest
