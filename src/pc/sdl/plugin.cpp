// quelmordanix-audio.so: the speaker's SDL audio as a module of its own,
// which the terminal program loads only when it plays the tones
// (pc/sdl/loader.cpp), so that it carries none of the SDL libraries
// otherwise.
#include "pc/sdl/audio.h"

// The output, owned by the caller from then on; null when no device opens.
extern "C" __attribute__((visibility("default"))) qmx::pc::SoundOutput* qmx_open_sdl_audio() {
  return qmx::pc::openSdlAudio().release();
}
