/*
 * Opens the journals a plan names, then hands them to a JournalLayer built around the installed
 * backend; start() consumes what prepare() returned.
 */
#include "pc/journal/session.h"

#include <utility>

namespace qmx::pc::journal {

std::variant<Prepared, std::string> prepare(const Plan& plan) {
  Prepared prepared;
  if (!plan.replay.empty()) {
    auto read = readJournal(plan.replay);
    if (const Refusal* refusal = std::get_if<Refusal>(&read)) return refusalMessage(plan.replay, *refusal);
    prepared.replay = Replay{std::move(std::get<Contents>(read)), plan.speed, plan.atEnd};
  }
  // Comes after the replay is read because creating the writer empties its file: a refused replay
  // leaves an existing file there untouched.
  if (!plan.record.empty()) {
    std::string error;
    prepared.writer = Writer::create(plan.record, &error);
    if (!prepared.writer) return "cannot write " + plan.record + ": " + error;
  }
  return prepared;
}

std::vector<std::string> start(Prepared prepared, std::vector<std::string> args) {
  if (!prepared.replay && !prepared.writer) return args;
  if (args.empty()) args.emplace_back("quelmordanix");
  if (prepared.replay) {
    // Only the program name is kept: {"q", "a"} replaying a header with {"b"} becomes {"q", "b"}.
    args.resize(1);
    const std::vector<std::string>& replayed = prepared.replay->contents.header.args;
    args.insert(args.end(), replayed.begin(), replayed.end());
  }
  installLayer(std::make_unique<JournalLayer>(*backend(), std::move(prepared.replay), std::move(prepared.writer),
                                              std::vector<std::string>(args.begin() + 1, args.end())));
  return args;
}

}  // namespace qmx::pc::journal
