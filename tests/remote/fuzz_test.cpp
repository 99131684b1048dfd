// The stream fuzzer's inputs through its path (fuzz/stream_path.h): the
// seeds, and every file of fuzz_regressions/ (server streams that once
// made a game's process take what it must not), taken as it must.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/stream_path.h"

namespace qmx::remotetest {
namespace {

namespace fs = std::filesystem;

TEST(RemoteFuzzInputs, TheServersStreamIsTakenAsTheGameMust) {
  const fs::path source = QMX_SOURCE_DIR;
  int files = 0;
  for (const fs::path& folder : {source / "fuzz" / "streams", source / "tests" / "remote" / "fuzz_regressions"}) {
    if (!fs::exists(folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(fuzzing::takeServerStream(bytes.data(), bytes.size()), "") << entry.path();
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace qmx::remotetest
