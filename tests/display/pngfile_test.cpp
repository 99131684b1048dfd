/*
 * Checks PNG writing, reading and screenshot naming on real files in a scratch directory. readPng
 * and writePng return an error text, empty on success. saveScreenshot instead returns the path it
 * wrote, empty on failure, and reports the error through its last argument.
 */
#include "pc/png/pngfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/display/raster.h"
#include "scratchdir.h"

namespace qmx::pc {
namespace {

namespace fs = std::filesystem;

class PngFiles : public ::testing::Test {
 protected:
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A picture of the screen with a pattern in every channel.
  static Picture pattern() {
    Picture picture(size_t(kPictureWidth) * kPictureHeight * 3);
    // i * 7 alone repeats every 256 bytes; i / 2160 shifts it by one every 2160 bytes. Byte 2160
    // is 15121, stored as 17.
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint8_t(i * 7 + i / 2160);
    return picture;
  }

  test::ScratchDirectory scratch_{"qmx-png"};
  // Bound from scratch_, so it must stay declared after it: members initialise in declaration
  // order.
  const std::string& dir_ = scratch_.path();
};

TEST_F(PngFiles, WrittenAndReadBackUnchanged) {
  const RgbImage image{kPictureWidth, kPictureHeight, pattern()};
  const std::string path = dir_ + "/picture.png";
  ASSERT_EQ(writePng(path, image), "");
  RgbImage back;
  ASSERT_EQ(readPng(path, &back), "");
  EXPECT_EQ(back.width, kPictureWidth);
  EXPECT_EQ(back.height, kPictureHeight);
  EXPECT_TRUE(back.pixels == image.pixels);
}

TEST_F(PngFiles, FailuresAreToldAndLeaveNoFile) {
  RgbImage image;
  EXPECT_NE(readPng(dir_ + "/missing.png", &image), "");
  // The temporary stream closes at the end of the statement, so the text is on disk before readPng
  // opens it.
  std::ofstream(dir_ + "/text.png") << "not a picture";
  EXPECT_NE(readPng(dir_ + "/text.png", &image), "");
  EXPECT_EQ(image.width, 0);

  // 4 x 4 pixels need 48 bytes, not 10.
  const RgbImage wrongSize{4, 4, std::vector<uint8_t>(10)};
  EXPECT_NE(writePng(dir_ + "/wrong.png", wrongSize), "");
  EXPECT_FALSE(fs::exists(dir_ + "/wrong.png"));
  // Three bytes do fit 1 x 1, leaving the absent directory as the cause.
  EXPECT_NE(writePng(dir_ + "/no/such/dir.png", RgbImage{1, 1, {1, 2, 3}}), "");
}

// Screenshots take the first free name and never write over a file, a
// player's own or an earlier screenshot.
TEST_F(PngFiles, ScreenshotsTakeTheFirstFreeName) {
  // Taking 1 and 3 leaves a gap: the first save gets 2, the second must skip to 4.
  std::ofstream(dir_ + "/QMX00001.PNG") << "a file of the player's";
  std::ofstream(dir_ + "/QMX00003.PNG") << "another";
  std::string error;
  const Picture picture = pattern();
  EXPECT_EQ(saveScreenshot(picture, dir_, &error), dir_ + "/QMX00002.PNG");
  EXPECT_EQ(error, "");
  EXPECT_EQ(saveScreenshot(picture, dir_, &error), dir_ + "/QMX00004.PNG");
  EXPECT_EQ(contents(dir_ + "/QMX00001.PNG"), "a file of the player's");
  EXPECT_EQ(contents(dir_ + "/QMX00003.PNG"), "another");

  RgbImage saved;
  ASSERT_EQ(readPng(dir_ + "/QMX00004.PNG", &saved), "");
  EXPECT_TRUE(saved.pixels == picture);
}

TEST_F(PngFiles, AScreenshotThatCannotBeWrittenSaysWhy) {
  std::string error;
  EXPECT_EQ(saveScreenshot(pattern(), dir_ + "/missing", &error), "");
  EXPECT_NE(error.find("missing/QMX00001.PNG"), std::string::npos) << error;
}

}  // namespace
}  // namespace qmx::pc
