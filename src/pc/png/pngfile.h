// PNG files of RGB pictures: screenshots, the icons and the golden pictures
// of the tests. A library of its own, since the browser edition has no
// libpng.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmx::pc {

// 3 bytes a pixel, rows top first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};

// Each returns "" on success, else what went wrong.
std::string writePng(const std::string& path, const RgbImage& image);
// Any PNG, turned into 8-bit RGB (alpha composed on black).
std::string readPng(const std::string& path, RgbImage* image);

// The picture of the screen (kPictureWidth x kPictureHeight RGB, as
// rasterise draws it) saved under the first free name QMX00001.PNG,
// QMX00002.PNG, ... in the directory, never over an existing file. Returns
// the path written, or "" and the reason in *error.
std::string saveScreenshot(const std::vector<uint8_t>& picture, const std::string& directory, std::string* error);

}  // namespace qmx::pc
