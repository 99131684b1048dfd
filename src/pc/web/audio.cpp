#include "pc/web/audio.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

namespace qmx::pc {

namespace {

// The JavaScript in these macros keeps its own layout.
// clang-format off
EM_JS(double, audioQueued, (), { return Module.qmxAudioQueued(); });
EM_JS(void, audioPlay, (const int16_t* samples, int count), { Module.qmxAudioPlay(samples, count); });
// clang-format on

class PageAudio : public SoundOutput {
 public:
  int64_t queuedSamples() override { return static_cast<int64_t>(audioQueued()); }
  void play(const int16_t* samples, size_t count) override { audioPlay(samples, static_cast<int>(count)); }
};

}  // namespace

std::unique_ptr<SoundOutput> pageAudio() { return std::make_unique<PageAudio>(); }

}  // namespace qmx::pc
