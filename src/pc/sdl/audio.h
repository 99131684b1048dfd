// The speaker's stream played through SDL's audio, for the window and the
// terminal:
//
//   Speaker speaker(openSdlAudio());
#pragma once

#include <memory>

#include "pc/sound/speaker.h"

namespace qmx::pc {

// Opens the default audio device for the speaker's stream: kSampleRate,
// signed 16-bit, mono, asked for exactly (SDL converts if the device wants
// something else), in blocks of a few milliseconds, so that a tone is heard
// well under 30 ms after the program sounds it. Null when no device opens:
// the game is silent then, which is no error. Whatever SDL or the sound
// system underneath print while they look for a device is swallowed: it
// would land on the player's screen. At rest (Speaker::rest) the device is
// let go and opened again for the next tone.
std::unique_ptr<SoundOutput> openSdlAudio();

}  // namespace qmx::pc
