// libFuzzer target: any bytes as the messages of one player's connection,
// taken as the game server takes them (server_path.h). A message taken or
// refused in a way the server must not stops the run like a crash, with
// the reason on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "server_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = qmx::fuzzing::takeClientMessages(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "client message fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
