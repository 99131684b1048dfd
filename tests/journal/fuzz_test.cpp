// Journals through the journal fuzzer's path (fuzz/journal_path.h): the
// fuzzer's seeds, and every file of fuzz_regressions/ (inputs that once
// broke the reader or a replay), must be refused or replayed to an ending a
// replay may have.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/journal_path.h"
#include "game/program.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

class JournalFuzzInputs : public ::testing::Test {
 protected:
  void TearDown() override { resetProgramState(); }

  static int replayEach(const fs::path& folder) {
    int files = 0;
    if (!fs::exists(folder)) return 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      EXPECT_EQ(fuzzing::replayJournal(bytes.data(), bytes.size()), "") << entry.path().filename();
      ++files;
    }
    return files;
  }
};

TEST_F(JournalFuzzInputs, SeedsAndRegressionsEndAsAReplayMay) {
  EXPECT_GT(replayEach(fs::path(QMX_TEST_DATA) / ".." / ".." / "fuzz" / "journals"), 0);
  replayEach(fs::path(QMX_TEST_DATA) / "fuzz_regressions");
}

}  // namespace
}  // namespace qmx
