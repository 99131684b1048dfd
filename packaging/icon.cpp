// qmx-icon: the program's icon, a small box in the look of the title box
// (the same frame and colours, the VGA font) drawn by the program's own
// rasteriser. Its native size is 64 pixels; larger icons repeat each pixel,
// as the VGA's pixels stay sharp, and smaller ones average them.
//
//   qmx-icon THEME-DIR SIZE...
//
// writes THEME-DIR/SIZExSIZE/apps/quelmordanix.png for each size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "pc/display/raster.h"
#include "pc/png/pngfile.h"

namespace {

using qmx::pc::RgbImage;

constexpr int kNative = 64;

// The title box's frame and text attributes: cyan and light cyan on blue.
constexpr uint8_t kFrame = 0x13;
constexpr uint8_t kText = 0x1B;
const char* const kBox[] = {"\xDA\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 QMX \xB3", "\xC0\xC4\xC4\xC4\xC4\xC4\xD9"};
constexpr int kBoxColumns = 7;
constexpr int kBoxRows = 3;

// The box drawn on a black square of the native size.
RgbImage nativeIcon() {
  uint8_t page[4000] = {};
  for (int row = 0; row < kBoxRows; ++row) {
    for (int column = 0; column < kBoxColumns; ++column) {
      const auto code = static_cast<uint8_t>(kBox[row][column]);
      page[2 * (row * 80 + column)] = code;
      page[2 * (row * 80 + column) + 1] = code >= 0xB3 ? kFrame : kText;
    }
  }
  qmx::pc::Picture picture;
  qmx::pc::rasterise({page, false, 0, 0, 32, 0}, {}, &picture);

  const int width = kBoxColumns * qmx::pc::kCellWidth;
  const int height = kBoxRows * qmx::pc::kCellHeight;
  RgbImage icon{kNative, kNative, std::vector<uint8_t>(kNative * kNative * 3, 0)};
  const int x0 = (kNative - width) / 2;
  const int y0 = (kNative - height) / 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from = &picture[size_t(y) * qmx::pc::kPictureWidth * 3];
    std::copy(from, from + width * 3, &icon.pixels[(size_t(y0 + y) * kNative + x0) * 3]);
  }
  return icon;
}

// Each pixel of the icon repeated `times` times each way, centred on a black
// square of `size`.
RgbImage enlarged(const RgbImage& icon, int times, int size) {
  RgbImage out{size, size, std::vector<uint8_t>(size_t(size) * size * 3, 0)};
  const int offset = (size - icon.width * times) / 2;
  for (int y = 0; y < icon.height * times; ++y) {
    for (int x = 0; x < icon.width * times; ++x) {
      const uint8_t* from = &icon.pixels[(size_t(y / times) * icon.width + x / times) * 3];
      std::copy(from, from + 3, &out.pixels[(size_t(y + offset) * size + x + offset) * 3]);
    }
  }
  return out;
}

// Each pixel of the smaller icon is the average of the part of the larger
// one it covers, partly covered pixels counted by how much of them it covers.
RgbImage reduced(const RgbImage& icon, int size) {
  const double step = double(icon.width) / size;
  RgbImage out{size, size, std::vector<uint8_t>(size_t(size) * size * 3)};
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      double sum[3] = {0, 0, 0};
      double weights = 0;
      for (int y = int(oy * step); y < std::min(icon.height, int(std::ceil((oy + 1) * step))); ++y) {
        const double wy = std::min(y + 1.0, (oy + 1) * step) - std::max(double(y), oy * step);
        for (int x = int(ox * step); x < std::min(icon.width, int(std::ceil((ox + 1) * step))); ++x) {
          const double w = wy * (std::min(x + 1.0, (ox + 1) * step) - std::max(double(x), ox * step));
          const uint8_t* pixel = &icon.pixels[(size_t(y) * icon.width + x) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += w * pixel[c];
          weights += w;
        }
      }
      for (int c = 0; c < 3; ++c) out.pixels[(size_t(oy) * size + ox) * 3 + c] = uint8_t(sum[c] / weights + 0.5);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: qmx-icon THEME-DIR SIZE...\n", stderr);
    return 2;
  }
  const RgbImage icon = nativeIcon();
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || size > 1024) {
      std::fprintf(stderr, "qmx-icon: no icon of size %s\n", argv[i]);
      return 2;
    }
    const std::string dir = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code failed;
    std::filesystem::create_directories(dir, failed);
    const RgbImage sized = size >= kNative ? enlarged(icon, size / kNative, size) : reduced(icon, size);
    const std::string error =
        failed ? dir + ": " + failed.message() : qmx::pc::writePng(dir + "/quelmordanix.png", sized);
    if (!error.empty()) {
      std::fprintf(stderr, "qmx-icon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
