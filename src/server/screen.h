// One screen as a client shows it: the adapter's mode, the 80 x 25 page of
// (character, attribute) cells and the cursor. The server keeps one for the
// public and one for each private seat, so that a seat that joins (or falls
// behind) gets its whole screen at once — once the program has drawn it:
// a screen that the program is about to draw whole (a private one whose
// player has just been given the keyboard, any screen of a server just
// started) is none that a seat should be shown meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "net/frames.h"

namespace qmx::server {

class Screen {
 public:
  Screen() { blank(); }

  void apply(const net::Video& video);
  void apply(const net::Cursor& cursor) { cursor_ = cursor; }
  // A mode set blanks the page, as the video BIOS does. The program's whole
  // screen begins with one.
  void apply(const net::Mode& mode);

  // Whether the program has drawn the screen since it was made or forgotten.
  bool drawn() const { return drawn_; }
  void forget() { drawn_ = false; }

  // The frames that draw this screen from nothing: mode, every cell, cursor.
  std::vector<net::Frame> whole() const;

  const std::array<uint8_t, 2 * net::kPageCells>& page() const { return page_; }

 private:
  void blank();

  uint8_t mode_ = 3;
  std::array<uint8_t, 2 * net::kPageCells> page_{};
  net::Cursor cursor_;
  bool drawn_ = false;
};

}  // namespace qmx::server
