// libFuzzer target: any bytes as the game server's stream to a game's
// process, taken as the remote backend takes them (stream_path.h). Keys or
// events that the backend must not take stop the run like a crash, with
// the reason on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "stream_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = qmx::fuzzing::takeServerStream(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "server stream fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
