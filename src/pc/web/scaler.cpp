/*
 * Averages by area with weights worked out beforehand, one axis at a time. Resizing builds for
 * both axes the list of picture pixels under each screen pixel and their shares; scaling
 * multiplies a row's share by a column's and sums the colours. Before the first resize the screen
 * is empty and scaling answers an empty rectangle.
 */
#include "pc/web/scaler.h"

#include <algorithm>

#include "pc/display/raster.h"

namespace qmx::pc {

namespace {

// A screen pixel's whole, shared among the picture's pixels it covers.
constexpr uint32_t kWhole = 1 << 12;

}  // namespace

// With 2 picture pixels on 3 screen pixels, the first screen pixel takes 4096 from pixel 0, the
// second 2048 each from pixels 0 and 1, the third 4096 from pixel 1.
void ScreenScaler::Axis::build(int picturePixels, int screenPixels) {
  first.clear();
  offset.clear();
  share.clear();
  // In units where screen pixel i spans [i * picturePixels, (i + 1) * picturePixels)
  // and picture pixel j spans [j * screenPixels, (j + 1) * screenPixels).
  for (int i = 0; i < screenPixels; ++i) {
    const long long start = static_cast<long long>(i) * picturePixels;
    const long long end = start + picturePixels;
    first.push_back(static_cast<int>(start / screenPixels));
    offset.push_back(static_cast<int>(share.size()));
    uint32_t given = 0;
    // The index of the share about to be pushed. Three equal shares round down to 1365 each, 4095
    // in all, and the missing 1 goes to this one.
    size_t largest = share.size();
    for (long long j = start / screenPixels; j * screenPixels < end; ++j) {
      const long long covered = std::min(end, (j + 1) * screenPixels) - std::max(start, j * screenPixels);
      share.push_back(static_cast<uint32_t>(covered * kWhole / picturePixels));
      given += share.back();
      if (share.back() > share[largest]) largest = share.size() - 1;
    }
    // What the rounding left goes to the largest share: a plain colour stays exact.
    share[largest] += kWhole - given;
  }
  offset.push_back(static_cast<int>(share.size()));
}

// Both walks rely on the covered ranges never moving backwards from one screen pixel to the next.
void ScreenScaler::Axis::reaching(int from, int to, int* begin, int* end) const {
  const int pixels = static_cast<int>(first.size());
  auto last = [this](int i) { return first[i] + (offset[i + 1] - offset[i]) - 1; };
  int i = 0;
  while (i < pixels && last(i) < from) ++i;
  *begin = i;
  while (i < pixels && first[i] < to) ++i;
  *end = i;
}

void ScreenScaler::resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  columns_.build(kPictureWidth, width);
  rows_.build(kPictureHeight, height);
  // Scaling writes only the three colours, so this fill is what keeps alpha opaque.
  screen_.assign(static_cast<size_t>(width) * height * 4, 0xFF);
}

ScreenScaler::Rect ScreenScaler::scale(const uint8_t* picture, Rect changed) {
  const int left = std::max(0, changed.x);
  const int top = std::max(0, changed.y);
  const int right = std::min(kPictureWidth, changed.x + changed.w);
  const int bottom = std::min(kPictureHeight, changed.y + changed.h);
  if (screen_.empty() || left >= right || top >= bottom) return {};
  int x0, x1, y0, y1;
  columns_.reaching(left, right, &x0, &x1);
  rows_.reaching(top, bottom, &y0, &y1);
  const size_t rowBytes = static_cast<size_t>(width()) * 4;
  for (int y = y0; y < y1; ++y) {
    uint8_t* out = screen_.data() + y * rowBytes + static_cast<size_t>(x0) * 4;
    for (int x = x0; x < x1; ++x, out += 4) {
      uint64_t sum[3] = {0, 0, 0};
      for (int r = rows_.offset[y]; r < rows_.offset[y + 1]; ++r) {
        const int row = rows_.first[y] + (r - rows_.offset[y]);
        const uint8_t* in = picture + (static_cast<size_t>(row) * kPictureWidth + columns_.first[x]) * 4;
        for (int c = columns_.offset[x]; c < columns_.offset[x + 1]; ++c, in += 4) {
          const uint64_t weight = rows_.share[r] * columns_.share[c];
          sum[0] += weight * in[0];
          sum[1] += weight * in[1];
          sum[2] += weight * in[2];
        }
      }
      for (int channel = 0; channel < 3; ++channel) {
        // The weights of one screen pixel sum to kWhole squared, so this divides them out, and
        // adding half rounds to nearest.
        out[channel] = static_cast<uint8_t>((sum[channel] + kWhole * kWhole / 2) / (kWhole * kWhole));
      }
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace qmx::pc
