#include "pc/sound/speaker.h"

#include <algorithm>

#include "pc/waits.h"

namespace qmx::pc {

Speaker::Speaker(std::unique_ptr<SoundOutput> output, int leadMs)
    : output_(std::move(output)),
      lead_(std::chrono::milliseconds(leadMs)),
      leadSamples_(static_cast<int64_t>(leadMs) * kSampleRate / 1000) {}

void Speaker::tone(int hz, int ms, Clock::time_point now) {
  if (ms <= 0) return;
  Clock::time_point start = std::max(now, programEnd_);
  if (output_) {
    const int64_t queued = output_->queuedSamples();
    // A stream that has run dry stands for nothing any more: it starts
    // again, its end now standing for the program time a lead ago.
    if (made_.empty() && queued == 0) streamEnd_ = now - lead_;
    // The stream is on a grid of whole milliseconds; a tone that follows
    // the previous one without a pause gets no silence and keeps its phase.
    auto gap = std::chrono::round<std::chrono::milliseconds>(start - streamEnd_);
    wave_.silence(static_cast<int>(gap.count()), &made_);
    wave_.tone(hz, ms, &made_);
    start = streamEnd_ + gap;
    streamEnd_ = start + std::chrono::milliseconds(ms);
    // Inside a burst the samples wait for settle() and go in one piece;
    // but a tone that starts the stream, or finds it close to running dry,
    // goes at once, in case the program works on before it settles.
    if (queued < leadSamples_) handOver();
    resting_ = false;
  }
  programEnd_ = start + std::chrono::milliseconds(ms);
}

void Speaker::delay(int ms, Clock::time_point now) {
  if (ms > 0) programEnd_ = std::max(now, programEnd_) + std::chrono::milliseconds(ms);
}

int Speaker::settle(Clock::time_point now) {
  handOver();
  return millisecondsUntil(now, programEnd_);
}

int Speaker::rest(Clock::time_point now) {
  if (!output_ || resting_) return -1;
  handOver();
  // The end of the stream still playing, a lead after the program's end.
  if (int64_t queued = output_->queuedSamples(); queued > 0) return static_cast<int>(queued * 1000 / kSampleRate) + 1;
  auto silentFor = std::chrono::duration_cast<std::chrono::milliseconds>(now - programEnd_).count();
  if (silentFor < kRestAfterMs) return static_cast<int>(std::min<int64_t>(kRestAfterMs, kRestAfterMs - silentFor));
  output_->rest();
  resting_ = true;
  return -1;
}

void Speaker::handOver() {
  if (made_.empty()) return;
  output_->play(made_.data(), made_.size());
  made_.clear();
}

}  // namespace qmx::pc
