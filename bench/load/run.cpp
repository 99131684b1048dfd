/*
 * Merges one tally into another: samples are appended unsorted, so a percentile needs a sort after
 * the last add, while counts and failures of the same text are summed.
 */
#include "run.h"

namespace qmx::load {

void Tally::add(const Tally& other) {
  latencyMs.insert(latencyMs.end(), other.latencyMs.begin(), other.latencyMs.end());
  joinMs.insert(joinMs.end(), other.joinMs.begin(), other.joinMs.end());
  keysSent += other.keysSent;
  keysQuiet += other.keysQuiet;
  framesIn += other.framesIn;
  bytesIn += other.bytesIn;
  wrongSeat += other.wrongSeat;
  gamesMade += other.gamesMade;
  gamesOver += other.gamesOver;
  seatsClosedByGame += other.seatsClosedByGame;
  for (const auto& [what, count] : other.failures) failures[what] += count;
}

}  // namespace qmx::load
