// libFuzzer target: any bytes as a journal to replay (journal_path.h). A
// replay that ends in a way no replay may stops the run like a crash, with
// the reason on standard error.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "journal_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = qmx::fuzzing::replayJournal(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "journal fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
