#include "pc/window/layout.h"

#include <algorithm>

#include "pc/display/raster.h"

namespace qmx::pc {

namespace {

constexpr int kAspectHeight = kPictureWidth * 3 / 4;  // 540: 4:3

int ceilDiv(int a, int b) { return (a + b - 1) / b; }

}  // namespace

Size pictureShape(bool squarePixels) { return {kPictureWidth, squarePixels ? kPictureHeight : kAspectHeight}; }

Rect fitPicture(Size output, bool squarePixels) {
  Size shape = pictureShape(squarePixels);
  if (output.width <= 0 || output.height <= 0) return {0, 0, 0, 0};
  // Full width if the height allows it, else full height; in 64 bits, as a
  // fullscreen output times the shape passes 2^31 on no screen yet, but a
  // bad size from the host might.
  long long heightAtFullWidth = static_cast<long long>(output.width) * shape.height / shape.width;
  Size shown =
      heightAtFullWidth <= output.height
          ? Size{output.width, static_cast<int>(heightAtFullWidth)}
          : Size{static_cast<int>(static_cast<long long>(output.height) * shape.width / shape.height), output.height};
  shown.width = std::max(shown.width, 1);
  shown.height = std::max(shown.height, 1);
  return {(output.width - shown.width) / 2, (output.height - shown.height) / 2, shown.width, shown.height};
}

Size prescaleFor(Size shown, int maxTexture) {
  int most = std::max(1, maxTexture);
  return {std::clamp(ceilDiv(shown.width, kPictureWidth), 1, std::max(1, most / kPictureWidth)),
          std::clamp(ceilDiv(shown.height, kPictureHeight), 1, std::max(1, most / kPictureHeight))};
}

int windowScale(int asked, bool squarePixels, Size usable) {
  if (usable.width <= 0 || usable.height <= 0) return std::max(1, asked);
  Size shape = pictureShape(squarePixels);
  // A sixteenth of the screen is left for the window's frame and title,
  // which the usable area does not count.
  Size room = {usable.width - usable.width / 16, usable.height - usable.height / 16};
  int fits = std::max(1, std::min(room.width / shape.width, room.height / shape.height));
  return asked > 0 ? std::min(asked, fits) : fits;
}

}  // namespace qmx::pc
