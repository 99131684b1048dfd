#include "journal_keys.h"

#include <variant>

#include "pc/journal/reader.h"

namespace qmx::load {

std::optional<std::vector<ReadKey>> keysRead(const std::string& path, std::string* why) {
  namespace journal = pc::journal;
  auto contents = journal::readJournal(path);
  if (const auto* refusal = std::get_if<journal::Refusal>(&contents)) {
    *why = journal::refusalMessage(path, *refusal);
    return std::nullopt;
  }
  std::vector<ReadKey> keys;
  std::vector<uint32_t> screens;  // the screen each key was read on
  for (const journal::Record& record : std::get<journal::Contents>(contents).records) {
    if (const auto* key = std::get_if<journal::Key>(&record)) {
      keys.push_back({key->key, false});
      screens.push_back(key->screen);
    } else if (const auto* exit = std::get_if<journal::Exit>(&record)) {
      // The last screen stands for the screen at a next key.
      screens.push_back(exit->screen);
    }
  }
  for (size_t i = 0; i < keys.size() && i + 1 < screens.size(); ++i)
    keys[i].changedAfter = screens[i + 1] != screens[i];
  return keys;
}

}  // namespace qmx::load
