// qmx-script draws the screens it prints as the VGA shows them and logs the
// tones of each step; without the options its output stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display/golden.h"
#include "pc/png/pngfile.h"
#include "scratchdir.h"

namespace qmx::pc {
namespace {

namespace fs = std::filesystem;

// The title, the settings, the player's name, the menu bar, then F5 (which
// buzzes: the menu bar has no such key).
const char* const kSteps[] = {"{Enter}", "y{Enter}12{Enter}2{Enter}3{Enter}1{Enter}1{Enter}", "Ann{Enter}", "{Enter}",
                              "{F5}"};

class Script : public ::testing::Test {
 protected:
  // qmx-script's standard output, run in the temporary directory.
  std::string run(const std::string& options) {
    std::string command = "cd '" + dir_ + "' && '" QMX_SCRIPT "' --clock 978307200 " + options;
    for (const char* step : kSteps) command += std::string(" '") + step + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
  }

  RgbImage picture(const std::string& name) {
    RgbImage image;
    EXPECT_EQ(readPng(dir_ + "/" + name, &image), "");
    return image;
  }

  test::ScratchDirectory scratch_{"qmx-script"};
  const std::string& dir_ = scratch_.path();
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_F(Script, DrawsEachScreenInBothPhasesOfTheBlink) {
  run("--png .");
  for (int screen = 0; screen <= 5; ++screen) {
    EXPECT_TRUE(fs::exists(dir_ + "/screen-" + std::to_string(screen) + ".png")) << screen;
    EXPECT_TRUE(fs::exists(dir_ + "/screen-" + std::to_string(screen) + "-hidden.png")) << screen;
  }
  EXPECT_TRUE(test::matchesGoldenPicture(picture("screen-0.png"), "title"));
  // Nothing blinks on the title and the cursor is hidden.
  EXPECT_EQ(picture("screen-0-hidden.png").pixels, picture("screen-0.png").pixels);
  // The name question shows the cursor; its other phase does not.
  EXPECT_TRUE(test::matchesGoldenPicture(picture("screen-2.png"), "name_question"));
  EXPECT_NE(picture("screen-2-hidden.png").pixels, picture("screen-2.png").pixels);
}

TEST_F(Script, TheMonochromeAdapterLooksMonochrome) {
  run("--mono --png .");
  EXPECT_TRUE(test::matchesGoldenPicture(picture("screen-2.png"), "name_question_mono"));
}

TEST_F(Script, TonesFollowTheScreenOfTheirStepAndChangeNothingElse) {
  const std::string plain = run("");
  const std::string withTones = run("--tones");

  std::vector<std::string> tones;
  std::string withoutTones;
  std::string screen;
  for (const std::string& line : lines(withTones)) {
    if (line.rfind("screen ", 0) == 0) screen = line;
    if (line.rfind("tone ", 0) == 0) {
      tones.push_back(screen + ": " + line);
    } else {
      withoutTones += line + "\n";
    }
  }
  // The turn hand-over beep with the message that hands Ann the turn, then
  // the buzz of F5 on the menu bar, each with the virtual milliseconds of
  // sound before it.
  const std::vector<std::string> expected = {"screen 3: tone 2000 100 0", "screen 5: tone 100 100 100"};
  EXPECT_EQ(tones, expected);
  EXPECT_EQ(withoutTones, plain);
}

}  // namespace
}  // namespace qmx::pc
