/*
 * Starts the requested SDL subsystems on construction and quits them on destruction only if that
 * start succeeded.
 */
#include "pc/sdl/subsystem.h"

#include <SDL.h>

namespace qmx::pc {

SdlSubsystem::SdlSubsystem(uint32_t flags) : flags_(flags) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  started_ = SDL_InitSubSystem(flags) == 0;
}

SdlSubsystem::~SdlSubsystem() {
  if (started_) SDL_QuitSubSystem(flags_);
}

}  // namespace qmx::pc
