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

// The device the speaker's stream asks for, or 0 when none opens. Whatever
// SDL or the sound system underneath print while they look for a device is
// swallowed: it would land on the player's screen.
SDL_AudioDeviceID openDevice() {
  QuietStderr quiet;
  SDL_AudioSpec wanted = {};
  wanted.freq = kSampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kDeviceBlock;
  SDL_AudioSpec obtained;
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device != 0) SDL_PauseAudioDevice(device, 0);
  return device;
}

// SDL's own queue: its audio thread takes the samples under SDL's lock.
// At rest the device is closed, and its thread with it (a paused device's
// thread still wakes for every block); the next samples open it again.
class SdlQueue : public SoundOutput {
 public:
  SdlQueue(std::unique_ptr<SdlSubsystem> audio, SDL_AudioDeviceID device) : audio_(std::move(audio)), device_(device) {}
  ~SdlQueue() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }
  SdlQueue(const SdlQueue&) = delete;
  SdlQueue& operator=(const SdlQueue&) = delete;

  int64_t queuedSamples() override { return device_ != 0 ? SDL_GetQueuedAudioSize(device_) / sizeof(int16_t) : 0; }
  void play(const int16_t* samples, size_t count) override {
    if (device_ == 0) device_ = openDevice();
    // A device that no longer opens leaves the game silent, as none at all.
    if (device_ != 0) SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * sizeof(int16_t)));
  }
  void rest() override {
    // SDL's disk driver, which writes what is played to a file instead of
    // a device, would begin its file anew at the next opening.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (device_ == 0 || (driver && SDL_strcmp(driver, "disk") == 0)) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }

 private:
  std::unique_ptr<SdlSubsystem> audio_;  // closed after the device
  SDL_AudioDeviceID device_;             // 0: at rest
};

}  // namespace

std::unique_ptr<SoundOutput> openSdlAudio() {
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quelmordanix");
  std::unique_ptr<SdlSubsystem> audio;
  {
    QuietStderr quiet;
    audio = std::make_unique<SdlSubsystem>(SDL_INIT_AUDIO);
  }
  if (!audio->started()) return nullptr;
  SDL_AudioDeviceID device = openDevice();
  if (device == 0) return nullptr;
  return std::make_unique<SdlQueue>(std::move(audio), device);
}

}  // namespace qmx::pc
