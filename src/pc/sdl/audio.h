// The speaker's stream played through SDL's audio, for the window and the
// terminal, by one of two ways to reach SDL:
//
//   openSdlAudio()        SDL linked into the program: the window edition,
//                         and the sound module itself (pc/sdl/plugin.cpp)
//   loadSdlAudioModule()  the terminal program, which links no SDL library:
//                         the module quelmordanix-audio.so, loaded now
//
// Which one a program uses is its choice, made in src/main.cpp (see
// pc/backends.h), never by which of them is linked.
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

// The same from the helper module (pc/helpers.h), loaded only now, when the
// terminal is to play the tones (pc/sdl/loader.cpp). Null without the
// module, or without a device.
std::unique_ptr<SoundOutput> loadSdlAudioModule();

// One of the two, as a program hands it to a backend.
using SoundOpener = std::unique_ptr<SoundOutput> (*)();

}  // namespace qmx::pc
