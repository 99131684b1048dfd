#include "pc/sdl/audio.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include "pc/sdl/subsystem.h"

namespace qmx::pc {

namespace {

// Samples the device takes from the queue at a time: about 5 ms, well under
// the speaker's lead, so that the queue never runs dry inside a burst.
constexpr int kDeviceBlock = 256;
static_assert(kDeviceBlock * 1000 / kSampleRate < Speaker::kLeadMs);

// The standard error stream sent to /dev/null for as long as it lives.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// SDL's own queue: its audio thread takes the samples under SDL's lock.
class SdlQueue : public SoundOutput {
 public:
  SdlQueue(std::unique_ptr<SdlSubsystem> audio, SDL_AudioDeviceID device) : audio_(std::move(audio)), device_(device) {}
  ~SdlQueue() override { SDL_CloseAudioDevice(device_); }
  SdlQueue(const SdlQueue&) = delete;
  SdlQueue& operator=(const SdlQueue&) = delete;

  int64_t queuedSamples() override { return SDL_GetQueuedAudioSize(device_) / sizeof(int16_t); }
  void play(const int16_t* samples, size_t count) override {
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(int16_t)));
  }

 private:
  std::unique_ptr<SdlSubsystem> audio_;  // closed after the device
  SDL_AudioDeviceID device_;
};

}  // namespace

std::unique_ptr<SoundOutput> openSdlAudio() {
  QuietStderr quiet;
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quelmordanix");
  auto audio = std::make_unique<SdlSubsystem>(SDL_INIT_AUDIO);
  if (!audio->started()) return nullptr;
  SDL_AudioSpec wanted = {};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kDeviceBlock;
  SDL_AudioSpec obtained;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) return nullptr;
  SDL_PauseAudioDevice(device, 0);
  return std::make_unique<SdlQueue>(std::move(audio), device);
}

}  // namespace qmx::pc
