// The speaker's samples through the page's Web Audio: blocks of samples
// scheduled one after another on the page's audio context. The page keeps
// the context (browsers allow sound only after the player's first key or
// click) and the sound on/off button; while there is no sound, the blocks
// are dropped and the speaker keeps only the program's time.
#pragma once

#include <memory>

#include "pc/sound/speaker.h"

namespace qmx::pc {

std::unique_ptr<SoundOutput> pageAudio();

}  // namespace qmx::pc
