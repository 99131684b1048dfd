// The server's fuzzers' inputs through their paths (fuzz/server_path.h): the
// seeds, and every file of fuzz_regressions/ (inputs that once made the
// server take what it must not), taken as the server must take them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/server_path.h"
#include "scratchdir.h"

namespace qmx::server {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = QMX_SOURCE_DIR;

// Each file of the folders through `take`; how many there were.
template <class Take>
int takeEach(const std::vector<fs::path>& folders, Take take) {
  int files = 0;
  for (const fs::path& folder : folders) {
    if (!fs::exists(folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(take(bytes.data(), bytes.size()), "") << entry.path();
      ++files;
    }
  }
  return files;
}

TEST(ServerFuzzInputs, APlayersMessagesAreTakenAsTheServerMust) {
  EXPECT_GT(takeEach({kSource / "fuzz" / "frames", kSource / "tests" / "server" / "fuzz_regressions" / "frames"},
                     fuzzing::takeClientMessages),
            0);
}

TEST(ServerFuzzInputs, RequestsAreRoutedAsTheServerMust) {
  test::ScratchDirectory scratch("qmx-http-inputs");
  const fs::path top = scratch.path();
  fs::create_directories(top / "web" / "sub");
  for (const char* name : {"web/index.html", "web/sub/x.wasm", "secret.txt"}) std::ofstream(top / name) << name;
  fs::create_symlink(top / "secret.txt", top / "web" / "link.txt");
  const std::string root = fs::canonical(top / "web").string();
  const WebFiles web(root);
  EXPECT_GT(takeEach({kSource / "fuzz" / "requests", kSource / "tests" / "server" / "fuzz_regressions" / "requests"},
                     [&](const uint8_t* data, size_t size) { return fuzzing::takeRequest(data, size, web, root); }),
            0);
}

}  // namespace
}  // namespace qmx::server
