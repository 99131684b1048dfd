// SDL's subsystems, each taken for as long as an object lives. SDL counts
// them, so the window's video and the speaker's audio start and end
// independently in one process; and SDL never takes the program's signals
// (SIGINT, SIGTERM), which belong to the backends.
#pragma once

#include <cstdint>

namespace qmx::pc {

class SdlSubsystem {
 public:
  // flags: SDL_INIT_AUDIO, SDL_INIT_VIDEO, ...
  explicit SdlSubsystem(uint32_t flags);
  ~SdlSubsystem();
  SdlSubsystem(const SdlSubsystem&) = delete;
  SdlSubsystem& operator=(const SdlSubsystem&) = delete;

  // False when SDL could not start it (SDL_GetError() says why).
  bool started() const { return started_; }

 private:
  uint32_t flags_;
  bool started_;
};

}  // namespace qmx::pc
