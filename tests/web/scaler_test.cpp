#include "pc/web/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "pc/display/raster.h"

namespace qmx::pc {
namespace {

using Rect = ScreenScaler::Rect;

std::vector<uint8_t> noise(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> picture(size_t(kPictureWidth) * kPictureHeight * 4);
  for (uint8_t& byte : picture) byte = static_cast<uint8_t>(random());
  return picture;
}

// The picture's pixels a screen pixel covers on one axis, by the length of
// the overlap: the rule, in floating point.
double overlap(int picturePixel, int screenPixel, int picturePixels, int screenPixels) {
  const double step = double(picturePixels) / screenPixels;
  const double from = std::max<double>(picturePixel, screenPixel * step);
  const double to = std::min<double>(picturePixel + 1, (screenPixel + 1) * step);
  return std::max(0.0, to - from) / step;
}

double expected(const std::vector<uint8_t>& picture, int width, int height, int x, int y, int channel) {
  double sum = 0;
  const double across = double(kPictureWidth) / width;
  const double down = double(kPictureHeight) / height;
  for (int r = int(y * down); r < std::min<double>(kPictureHeight, (y + 1) * down); ++r) {
    for (int c = int(x * across); c < std::min<double>(kPictureWidth, (x + 1) * across); ++c) {
      sum += overlap(r, y, kPictureHeight, height) * overlap(c, x, kPictureWidth, width) *
             picture[(size_t(r) * kPictureWidth + c) * 4 + channel];
    }
  }
  return sum;
}

int at(const ScreenScaler& screen, int x, int y, int channel) {
  return screen.pixels()[(size_t(y) * screen.width() + x) * 4 + channel];
}

// Each screen pixel is the average of the picture's pixels it covers, by
// area, whatever the size: smaller, larger, the picture's own, the 4:3 shape.
TEST(Scaler, EachScreenPixelIsThePictureItCoversByArea) {
  const std::vector<uint8_t> picture = noise(1);
  const int sizes[][2] = {{720, 400}, {938, 704}, {1440, 800}, {300, 225}, {1600, 1200}, {1, 1}};
  for (const auto& size : sizes) {
    ScreenScaler screen;
    screen.resize(size[0], size[1]);
    const Rect drawn = screen.scale(picture.data(), {0, 0, kPictureWidth, kPictureHeight});
    EXPECT_TRUE(drawn.x == 0 && drawn.y == 0 && drawn.w == size[0] && drawn.h == size[1]) << size[0];
    for (int y = 0; y < size[1]; y += 7) {
      for (int x = 0; x < size[0]; x += 5) {
        for (int channel = 0; channel < 3; ++channel) {
          ASSERT_NEAR(at(screen, x, y, channel), expected(picture, size[0], size[1], x, y, channel), 1.0)
              << size[0] << "x" << size[1] << " at " << x << "," << y;
        }
        ASSERT_EQ(at(screen, x, y, 3), 0xFF);
      }
    }
  }
}

// A plain picture stays its very colour, and at twice its size a pixel of
// the picture is a block of four: no blur where none is needed.
TEST(Scaler, PlainColoursAndWholeMultiplesStayExact) {
  std::vector<uint8_t> plain(size_t(kPictureWidth) * kPictureHeight * 4, 0);
  for (size_t i = 0; i < plain.size(); i += 4) plain[i] = 0xAA, plain[i + 2] = 0x55;
  ScreenScaler odd;
  odd.resize(1013, 577);
  odd.scale(plain.data(), {0, 0, kPictureWidth, kPictureHeight});
  for (int y = 0; y < odd.height(); ++y) {
    for (int x = 0; x < odd.width(); ++x) {
      ASSERT_TRUE(at(odd, x, y, 0) == 0xAA && at(odd, x, y, 1) == 0 && at(odd, x, y, 2) == 0x55) << x << "," << y;
    }
  }
  const std::vector<uint8_t> picture = noise(2);
  ScreenScaler twice;
  twice.resize(2 * kPictureWidth, 2 * kPictureHeight);
  twice.scale(picture.data(), {0, 0, kPictureWidth, kPictureHeight});
  for (int y = 0; y < twice.height(); ++y) {
    for (int x = 0; x < twice.width(); ++x) {
      ASSERT_EQ(at(twice, x, y, 1), picture[(size_t(y / 2) * kPictureWidth + x / 2) * 4 + 1]) << x << "," << y;
    }
  }
}

// A change scales again only the screen pixels it reaches, and the screen
// is then the one a whole scaling gives: no seam around the change.
TEST(Scaler, AChangeRedrawsWhatItReachesWithoutSeams) {
  const Rect changes[] = {{198, 381, 9, 2}, {0, 0, 1, 1}, {719, 399, 1, 1}, {100, 50, 300, 200}, {0, 384, 720, 16}};
  for (const Rect& change : changes) {
    std::vector<uint8_t> picture = noise(3);
    ScreenScaler screen;
    screen.resize(938, 704);
    screen.scale(picture.data(), {0, 0, kPictureWidth, kPictureHeight});
    const std::vector<uint8_t> before(screen.pixels(), screen.pixels() + size_t(938) * 704 * 4);
    const std::vector<uint8_t> other = noise(4);
    for (int y = change.y; y < change.y + change.h; ++y) {
      for (int x = change.x; x < change.x + change.w; ++x) {
        std::copy_n(&other[(size_t(y) * kPictureWidth + x) * 4], 4, &picture[(size_t(y) * kPictureWidth + x) * 4]);
      }
    }
    const Rect redrawn = screen.scale(picture.data(), change);
    ScreenScaler whole;
    whole.resize(938, 704);
    whole.scale(picture.data(), {0, 0, kPictureWidth, kPictureHeight});
    // At most a pixel around the change's own footprint.
    EXPECT_LE(redrawn.w, change.w * 938 / kPictureWidth + 3) << change.x;
    EXPECT_LE(redrawn.h, change.h * 704 / kPictureHeight + 3) << change.x;
    for (int y = 0; y < 704; ++y) {
      for (int x = 0; x < 938; ++x) {
        const size_t i = (size_t(y) * 938 + x) * 4;
        ASSERT_EQ(std::vector<uint8_t>(screen.pixels() + i, screen.pixels() + i + 4),
                  std::vector<uint8_t>(whole.pixels() + i, whole.pixels() + i + 4))
            << change.x << "," << change.y << " at " << x << "," << y;
        // The page copies the redrawn rectangle alone: nothing outside it changed.
        const bool inside = x >= redrawn.x && x < redrawn.x + redrawn.w && y >= redrawn.y && y < redrawn.y + redrawn.h;
        if (!inside) {
          ASSERT_EQ(before[i + 1], whole.pixels()[i + 1]) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace qmx::pc
