#include "server/screen.h"

#include <algorithm>

namespace qmx::server {

void Screen::blank() {
  for (size_t i = 0; i < page_.size(); i += 2) {
    page_[i] = ' ';
    page_[i + 1] = 0x07;  // light grey on black
  }
}

void Screen::apply(const net::Video& video) {
  // The decoder has checked that the cells are on the page.
  const size_t at = 2 * static_cast<size_t>(video.first);
  const size_t size = std::min(video.cells.size(), page_.size() - std::min(at, page_.size()));
  std::copy_n(video.cells.begin(), size, page_.begin() + static_cast<std::ptrdiff_t>(at));
}

void Screen::apply(const net::Mode& mode) {
  mode_ = mode.mode;
  blank();
  drawn_ = true;
}

std::vector<net::Frame> Screen::whole() const {
  return {net::Mode{mode_}, net::Video{0, std::vector<uint8_t>(page_.begin(), page_.end())}, cursor_};
}

}  // namespace qmx::server
