// libFuzzer target: any bytes as a saved game, through the program's load
// path. A broken rule or a failed check after the load stops the run like a
// crash, with the reason on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "load_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const qmx::fuzzing::LoadOutcome outcome = qmx::fuzzing::loadAndPlay(data, size);
  if (!outcome.fault.empty()) {
    std::fprintf(stderr, "load fault: %s\n", outcome.fault.c_str());
    std::abort();
  }
  return 0;
}
