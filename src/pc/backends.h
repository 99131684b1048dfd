// The machine's backends: which one runs in which program, where it lives,
// and who installs it. One backend serves the program at a time (pc.h:
// installBackend); the journal (pc/journal/) goes between the program and
// any of them.
//
// backend   files                 programs                    installed by
// --------  --------------------  --------------------------  --------------------------------------
// headless  pc/headless.*         the tests, the tools        installHeadless(), or installBackend()
//                                 (qmx-sim, qmx-replay,       of a subclass: the test fixtures
//                                 qmx-script, ...), the       (tests/scenarios/harness.h, ...), the
//                                 benchmarks, the fuzzers     tools (tools/replay.h, ...)
// terminal  pc/terminal/          quelmordanix, and           installTerminal(), from main
//                                 quelmordanix-window         (src/main.cpp)
//                                 without --window
// window    pc/window/, pc/sdl/,  quelmordanix-window, which  installWindow(), from main
//           pc/png/               quelmordanix starts in its  (src/main.cpp) through
//                                 place for --window          NativeProgram::installWindow
//                                 (startWindowEdition(),
//                                 pc/helpers.h)
// web       pc/web/ and the       the page: quelmordanix.js   installWeb(), from main
//           page's files          and .wasm (cmake/Web.cmake) (src/web_main.cpp)
// remote    pc/remote/            quelmordanix-remote: a      installRemote(), from main
//                                 game's own process under    (src/remote_main.cpp)
//                                 the game server
//                                 (src/server/)
//
// The speaker: headless logs the tones; the terminal and the window play
// them through SDL's audio (pc/sdl/audio.h), the page through Web Audio
// (pc/web/audio.h). The terminal program carries no SDL library: its sound
// is a module it loads at run time (loadSdlAudioModule()), and --window
// makes it start the window edition, a program of its own. What each of the
// two native programs carries is said once, by the NativeProgram that
// src/main.cpp is built as.
#pragma once

#include "pc/options.h"
#include "pc/sdl/audio.h"

namespace qmx::pc {

// What a native program built from src/main.cpp carries.
struct NativeProgram {
  // Installs the window backend for --window; null in the terminal program,
  // which starts the window edition instead.
  void (*installWindow)(const HostOptions& options);
  // Where the terminal backend's speaker output comes from.
  SoundOpener terminalSound;

  constexpr bool hasWindow() const { return installWindow != nullptr; }
};

}  // namespace qmx::pc
