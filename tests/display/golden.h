// Golden pictures: an image compared pixel for pixel with a PNG kept in
// tests/display/golden/, which a person can open and look at. Run with
// QMX_UPDATE_GOLDEN=1 to write the files anew; look at every rewritten
// picture before keeping it. A mismatch leaves the picture drawn next to the
// test program (NAME.actual.png) for comparison.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pc/png/pngfile.h"

namespace qmx::test {

inline ::testing::AssertionResult matchesGoldenPicture(const pc::RgbImage& image, const std::string& name) {
  const std::string path = std::string(QMX_TEST_DATA) + "/golden/" + name + ".png";
  const char* update = std::getenv("QMX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    const std::string error = pc::writePng(path, image);
    if (!error.empty()) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess() << "written " << path;
  }
  pc::RgbImage golden;
  const std::string error = pc::readPng(path, &golden);
  if (!error.empty()) return ::testing::AssertionFailure() << error << " (QMX_UPDATE_GOLDEN=1 writes it)";
  if (golden.width != image.width || golden.height != image.height) {
    return ::testing::AssertionFailure() << name << ": " << image.width << " x " << image.height
                                         << " pixels, the golden picture has " << golden.width << " x "
                                         << golden.height;
  }
  long differing = 0;
  long first = -1;
  for (size_t i = 0; i < image.pixels.size(); i += 3) {
    if (image.pixels[i] == golden.pixels[i] && image.pixels[i + 1] == golden.pixels[i + 1] &&
        image.pixels[i + 2] == golden.pixels[i + 2]) {
      continue;
    }
    if (first < 0) first = static_cast<long>(i / 3);
    ++differing;
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  const std::string actual = name + ".actual.png";
  pc::writePng(actual, image);
  const long x = first % image.width;
  const long y = first / image.width;
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ from " << path
                                       << ", the first at x " << x << ", y " << y << "; drawn: " << actual;
}

}  // namespace qmx::test
