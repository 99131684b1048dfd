#include "ledger.h"

#include <cstddef>

namespace qmx::load {

namespace {

// A key its program need not have read: the keyboard changed hands before
// the next key, or the run ended first.
bool mayBeDropped(const SentKey& key) {
  return key.answer == Answer::Status || key.answer == Answer::Pending || key.handedOverAfter;
}

}  // namespace

Audit audit(const std::vector<SentKey>& sent, const std::vector<ReadKey>& read) {
  Audit result;
  size_t j = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    const SentKey& key = sent[i];
    bool matches = j < read.size() && read[j].key == key.key;
    if (matches && mayBeDropped(key) && i + 1 < sent.size()) {
      // The same key typed again at once, and read once: the first was the
      // one dropped.
      const bool readOnce = j + 1 >= read.size() || read[j + 1].key != key.key;
      if (sent[i + 1].key == key.key && !mayBeDropped(sent[i + 1]) && readOnce) matches = false;
    }
    if (!matches) {
      ++(mayBeDropped(key) ? result.dropped : result.lost);
      continue;
    }
    ++result.read;
    if (key.answer == Answer::Quiet && read[j].changedAfter) ++result.unseen;
    ++j;
  }
  result.strays = static_cast<long>(read.size() - j);
  return result;
}

}  // namespace qmx::load
