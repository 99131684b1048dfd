// The machine of a game played online. The game server runs each game as a
// process of its own (quelmordanix-remote), and this backend speaks the
// frames of net/frames.h with the server over a stream socket, a length in
// front of each: the video page, the cursor, the adapter's mode and the
// tones go out; the players' keys, their Ctrl-C and Ctrl-Break and the
// server's hang-up come in. docs/PROTOCOL.md says what each frame means.
//
// Who sees what. The game says who holds the keyboard and whether what the
// screen shows is for him alone (pc::keyboardTo); the server passes a frame
// only to the seats it is meant for. So a frame must never carry anything
// to the wrong audience, and the backend keeps to this:
// - At a hand-over, what the program showed until then goes out first, to
//   the audience it was shown to; then the `keyboard` frame; then the new
//   audience gets the whole screen: every cell, the cursor and the mode.
// - But only once the program has refreshed the page. Video memory holds
//   what was last copied into it, and the game draws into the window
//   library's screen image, which reaches video memory only at the next
//   Wrefresh. At the end of a player's turn the map in Neutral's view and
//   the scores are drawn into the image alone, so video memory still holds
//   his orders; the next hand-over message (ESmessage) opens its box in the
//   image, beeps, and only then refreshes. So from a hand-over on, nothing
//   of the page goes out, the cursor included (tones do), until the program
//   writes into video memory again. By the next point where the backend
//   shows anything (a tone, a delay, a key read or check, a hand-over, the
//   end), that refresh is complete, nothing else having run in between;
//   and since every refresh copies whatever changed in the image since the
//   one before, video memory is then the image the program drew for the
//   new audience. The hand-over message's beep thus reaches every player,
//   and its page follows whole.
//
// The page goes out as the terminal shows it, when the player could notice:
// before a tone, a delay, a key read or check, a hand-over and the program's
// end; then only the cells that changed (in runs), the cursor when it moved
// or changed shape, the mode when it was set.
//
// Time passes in this process, not at the clients: tones and delays take
// their real time, which the program owes and sleeps before it shows
// anything more (a speaker without output keeps the count); a `tone` frame
// goes out when the game sounds it. Every wait sleeps in poll() on the
// socket, reading frames meanwhile; nothing spins.
//
// Keys. A `seat key` counts only when its seat holds the keyboard; at most
// 15 wait to be read, as in a PC's keyboard buffer, and those left when the
// keyboard goes to another player are dropped. When the program waits for
// a key and has none, `waiting` goes out, once for each wait.
//
// The end. At the program's end the last screen goes out, then `end` with
// the exit status and all that the program wrote to its standard error
// stream (written to the process's own as it came). A `hangup` frame ends
// the game as a hang-up does in the terminal: the hang-up handler saves the
// game as HANGUP.QMX, `end` follows, and the process exits with the status
// of a hang-up. When the socket closes or breaks the process exits at once
// and says nothing: its journal holds everything the game did, and the
// server brings the game back by replaying it.
//
// A game brought back replays its journal (--replay, at full speed, with
// --record) and sends nothing meanwhile. The seats and hand-overs reach the
// backend during the replay all the same; at the program's first wait after
// it (a key read, a tone or a delay) or at its end, the server is told the
// seats and who holds the keyboard, and the holder's audience gets the
// whole screen. When that is a player's orders, the other players first get
// the page they were last shown, whole, under a `keyboard` frame that names
// the same holder in public: the server, started again, has no screen of
// theirs. That page is the one video memory held at the last hand-over away
// from every player, if the program had written into it since the hand-over
// before (else nothing new had been shown to them): the same in a replay as
// when it was played. Until then key checks find no key: nothing has been
// shown.
//
// The host has no command interpreter (the OS shell is the built-in one, on
// the game's folder) and no environment. The program confines the DOS file
// requests to its current directory (pc/dosfile.h), so that no player
// reaches a file outside the game's folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/frames.h"
#include "pc/pc.h"
#include "pc/remote/input.h"
#include "pc/sound/speaker.h"
#include "pc/videobios.h"

namespace qmx::pc {

class RemoteBackend : public Backend {
 public:
  // Speaks on `socket`, a connected stream socket, which it makes
  // non-blocking. `catchingUp`: the program replays its journal first.
  RemoteBackend(int socket, bool catchingUp);

  // True once the program runs on its own, any replay behind it.
  bool live() const { return live_; }

  // The adapter (videoAdapter()) is shown at the next flush.
  void videoChanged(int first, int count) override;
  bool monochrome() const override { return false; }

  uint16_t readKey() override;
  bool keyWaiting() override;

  void tone(int hz, int ms) override;
  void delay(int ms) override;
  long clockSeconds() override;

  const char* getEnv(const char*) override { return nullptr; }
  int runProgram(const char*) override { return -1; }
  bool hasCommandInterpreter() const override { return false; }

  // Without a command interpreter the standard output is the page.
  void writeStdout(const std::string&) override {}
  void writeStderr(const std::string& text) override;
  [[noreturn]] void exit(int status) override;

  void seatsAre(const std::vector<Seat>& humans) override;
  void keyboardTo(int slot, bool privateScreen) override;

 private:
  // screen.cpp: what the audience has been shown, and showing it the rest.
  void flush();
  net::Cursor cursorNow() const;
  bool pageDiffers() const;
  void sendPage();
  void sendPublicPage();

  // link.cpp: the socket.
  void send(const net::Frame& frame);
  void sendQueued();
  // One wait of at most timeoutMs (-1: no end) for the socket; the frames
  // that came are taken.
  void pump(int timeoutMs);
  void writeSome();
  void readSome();
  void take(ServerInput::Event event);
  // Sleeps the time the program owes for its tones and delays.
  void settle();
  [[noreturn]] void hangUp();
  // The socket closed or broke: `why` goes to the standard error stream
  // when the server sent what it should not.
  [[noreturn]] void lost(const std::string& why);

  int socket_;
  bool live_;
  bool ending_ = false;

  // The video BIOS's state, and what the audience has of the screen.
  const VideoBiosState& bios_ = videoAdapter();
  uint8_t shownCells_[2 * kVideoCells] = {};
  int shownMode_ = 0;
  net::Cursor shownCursor_;

  // The seats and the keyboard as the game told them, and whether the
  // server still has to be told.
  std::vector<net::Seat> seats_;
  bool seatsOwed_ = false;
  net::Keyboard keyboard_;
  bool keyboardOwed_ = true;
  // Since the last hand-over the program has not written into video memory.
  bool pageHeld_ = false;
  // The audience has nothing yet: the next page goes out whole.
  bool wholeOwed_ = true;
  // What every player was shown last (the cells, the cursor, the mode),
  // once there is such a page; and whether the program has caught up with
  // a replay but not shown anything yet.
  struct PublicPage {
    std::vector<uint8_t> cells;
    net::Cursor cursor;
    uint8_t mode = 0;
  };
  std::optional<PublicPage> publicPage_;
  bool broughtBack_;

  ServerInput input_;
  Speaker speaker_;
  std::vector<uint8_t> out_;  // frames not yet written, from outAt_ on
  size_t outAt_ = 0;
  std::string stderr_;
};

// Installs the backend for the game and returns it (owned by pc/).
RemoteBackend* installRemote(int socket, bool catchingUp);

}  // namespace qmx::pc
