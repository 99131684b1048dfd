// What the remote backend shows, and to whom: the video BIOS's state, the
// page sent as it changes, and the hand-overs of the keyboard (see
// remote.h for why the page waits for the program's refresh).
#include <algorithm>
#include <cstring>

#include "pc/remote/remote.h"

namespace qmx::pc {

namespace {

// Unchanged cells between two changed ones that still go in one frame: a
// frame's head costs about as much as four cells.
constexpr int kJoinGap = 4;

int adapterMode(int mode) { return mode == kMonoMode ? kMonoMode : kColourMode; }

}  // namespace

// ---------------------------------------------------------------- the video BIOS

void RemoteBackend::videoChanged(int, int) { pageHeld_ = false; }

// ---------------------------------------------------------------- who holds the keyboard

void RemoteBackend::seatsAre(const std::vector<Seat>& humans) {
  seats_.clear();
  for (const Seat& seat : humans) {
    if (seat.slot >= 1 && seat.slot <= net::kMaxSlot) seats_.push_back({static_cast<uint8_t>(seat.slot), seat.name});
  }
  seatsOwed_ = true;
  flush();
}

void RemoteBackend::keyboardTo(int slot, bool privateScreen) {
  // What the program has shown so far was meant for the audience until now.
  flush();
  if (!keyboard_.privateScreen && !pageHeld_) {
    publicPage_ = PublicPage{std::vector<uint8_t>(videoMemory(), videoMemory() + sizeof shownCells_), cursorNow(),
                             static_cast<uint8_t>(adapterMode(bios_.mode))};
  }
  const auto holder = static_cast<uint8_t>(std::clamp(slot, 0, net::kMaxSlot));
  input_.holderIs(holder);
  keyboard_ = {holder, privateScreen && holder != 0, static_cast<int16_t>(currentGameTurn())};
  keyboardOwed_ = true;
  pageHeld_ = true;
  wholeOwed_ = true;
  flush();
}

// ---------------------------------------------------------------- showing

void RemoteBackend::flush() {
  if (!live_) return;
  if (seatsOwed_) send(net::Seats{seats_});
  if (keyboardOwed_ && broughtBack_ && keyboard_.privateScreen) sendPublicPage();
  if (keyboardOwed_) send(keyboard_);
  seatsOwed_ = keyboardOwed_ = broughtBack_ = false;
  if (!pageHeld_ && pageDiffers()) {
    // What the player sees next comes after the time owed.
    settle();
    sendPage();
  }
  sendQueued();
}

// A game brought back in a player's orders: what the others were shown.
void RemoteBackend::sendPublicPage() {
  if (!publicPage_) return;
  send(net::Keyboard{keyboard_.slot, false, keyboard_.gameTurn});
  send(net::Mode{publicPage_->mode});
  send(net::Video{0, publicPage_->cells});
  send(publicPage_->cursor);
}

net::Cursor RemoteBackend::cursorNow() const {
  return {static_cast<int16_t>(bios_.cursorRow), static_cast<int16_t>(bios_.cursorColumn),
          static_cast<uint8_t>(bios_.cursorStart), static_cast<uint8_t>(bios_.cursorEnd)};
}

bool RemoteBackend::pageDiffers() const {
  return wholeOwed_ || adapterMode(bios_.mode) != shownMode_ ||
         std::memcmp(shownCells_, videoMemory(), sizeof shownCells_) != 0 || cursorNow() != shownCursor_;
}

void RemoteBackend::sendPage() {
  const uint8_t* page = videoMemory();
  if (wholeOwed_ || adapterMode(bios_.mode) != shownMode_) {
    send(net::Mode{static_cast<uint8_t>(adapterMode(bios_.mode))});
    shownMode_ = adapterMode(bios_.mode);
    // A mode set leaves the client's page blank: light grey on black.
    for (int i = 0; i < kVideoCells; ++i) {
      shownCells_[2 * i] = ' ';
      shownCells_[2 * i + 1] = 7;
    }
  }
  auto changed = [&](int cell) { return wholeOwed_ || std::memcmp(page + 2 * cell, shownCells_ + 2 * cell, 2) != 0; };
  for (int cell = 0; cell < kVideoCells;) {
    if (!changed(cell)) {
      ++cell;
      continue;
    }
    int end = cell + 1;  // one past the run's last changed cell
    for (int next = end; next < kVideoCells && next <= end + kJoinGap; ++next) {
      if (changed(next)) end = next + 1;
    }
    send(net::Video{static_cast<uint16_t>(cell), std::vector<uint8_t>(page + 2 * cell, page + 2 * end)});
    cell = end;
  }
  std::memcpy(shownCells_, page, sizeof shownCells_);
  const net::Cursor cursor = cursorNow();
  if (wholeOwed_ || cursor != shownCursor_) send(cursor);
  shownCursor_ = cursor;
  wholeOwed_ = false;
}

}  // namespace qmx::pc
