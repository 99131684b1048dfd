// Saved games through the program's load path (fuzz/load_path.h): the files
// of fuzz_regressions/, each of which once broke the loader or the game
// loaded from it, must now be refused or loaded as a game that keeps the
// rules and plays on; the real saved games of the fuzz corpus must load.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/load_path.h"
#include "game/program.h"
#include "game/state.h"
#include "screens/boxes.h"
#include "screens/panes.h"
#include "window/library.h"

namespace qmx {
namespace {

namespace fs = std::filesystem;

class FuzzRegressions : public ::testing::Test {
 protected:
  void TearDown() override { resetProgramState(); }

  // Every file of the folder through the load path; the number of files.
  static int loadEach(const fs::path& folder, bool mustLoad) {
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      const fuzzing::LoadOutcome outcome = fuzzing::loadAndPlay(bytes.data(), bytes.size());
      EXPECT_EQ(outcome.fault, "") << entry.path().filename();
      if (mustLoad) {
        EXPECT_TRUE(outcome.loaded) << entry.path().filename();
      }
      ++files;
    }
    return files;
  }
};

TEST_F(FuzzRegressions, EachFileIsRefusedOrLoadsAsASoundGame) {
  EXPECT_GT(loadEach(fs::path(QMX_TEST_DATA) / "fuzz_regressions", false), 0);
}

TEST_F(FuzzRegressions, RealSavedGamesLoadAndPlayOn) {
  EXPECT_GT(loadEach(fs::path(QMX_TEST_DATA) / ".." / ".." / "fuzz" / "corpus", true), 0);
}

}  // namespace
}  // namespace qmx
