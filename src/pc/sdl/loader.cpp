// loadSdlAudioModule(), the terminal program's way to SDL's audio: the
// helper module quelmordanix-audio.so (pc/sdl/plugin.cpp), loaded only when
// the terminal plays the tones. Without the module, or without a device, the
// game is silent, which is no error.
#include <dlfcn.h>

#include "pc/helpers.h"
#include "pc/sdl/audio.h"

namespace qmx::pc {

std::unique_ptr<SoundOutput> loadSdlAudioModule() {
  const std::string path = helperPath("quelmordanix-audio.so");
  if (path.empty()) return nullptr;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  using Open = SoundOutput* (*)();
  auto open = reinterpret_cast<Open>(dlsym(module, "qmx_open_sdl_audio"));
  SoundOutput* output = open ? open() : nullptr;
  // The module stays for as long as the program, which may end anywhere:
  // the output's code is in it.
  if (!output) dlclose(module);
  return std::unique_ptr<SoundOutput>(output);
}

}  // namespace qmx::pc
