// The browser page's machine: the program compiled to WebAssembly, its
// video page drawn on the page's canvas by the rasteriser, its keys from the
// page's keyboard events, its tones through Web Audio, its files in the
// page's folder, which the page keeps in the browser's storage. Every wait
// (a key, a tone, a delay) gives the browser back until it is over, so that
// the page stays alive and idle while the game waits.
#pragma once

#include <optional>

namespace qmx::pc {

struct WebOptions {
  bool monochrome = false;
  // The clock the program reads, fixed, for tests that compare the page
  // with the headless machine; the browser's own clock otherwise.
  std::optional<long> clockSeconds;
};

// Installs the page's backend.
void installWeb(const WebOptions& options);

}  // namespace qmx::pc
