// The journal between the program and the machine: a layer (pc.h) over
// whichever backend runs, so that recording and replaying work alike in the
// terminal, the window, the browser and the headless tools, without the
// backends knowing.
//
// Recording writes down, in order, everything the program observes from
// outside: the clock, every key with the key checks before it and the time
// since the previous key, the environment, the OS shell's status, every DOS
// file request with its answer (the bytes read, a checksum of the bytes
// written) and the critical errors raised inside it, and the interrupts. The
// adapter and the program's arguments go into the header. With every key
// goes a hash of the screen it was pressed on (the video page and the
// cursor), so that a replay proves it sees the same screens.
//
// Interrupts come when they come. While a journal is written, Ctrl-C and
// Ctrl-Break are held back to the program's next call into the machine and
// written there with the number of calls since the previous record; a
// critical error or the hang-up handler is written when it starts. A replay
// counts the calls the same way and runs each at the same point; a critical
// error, which only a DOS file request raises, due anywhere else is a
// difference.
//
// Replaying gives the program what the journal holds instead of asking the
// host: no key is read, no file touched, no shell started, and the player's
// keys are not mixed in. Tones and delays take 1/speed of their time (none
// at speed 0), and before each key the replay waits until as much time has
// passed since the previous key as when it was recorded, divided by the
// speed (a pause longer than five seconds counts as five).
//
// At the first difference (a screen whose hash is not the recorded one, or a
// request the journal does not hold next) the replay stops: the program ends
// with status 3 after saying where ("the replay differs at key 123, game
// turn 17") and what differed. Playing on from a game that is not the one
// recorded would pass off another game as the journal's.
//
// At the end of the journal, or when the player presses Ctrl-C (or
// Ctrl-Break) during a replay, the replay ends: keys typed meanwhile are
// dropped and the player takes over from there, the program asking the host
// again (or, for the headless tools, the program ends there with status 0).
// A hang-up during a replay ends it too, so that the hang-up save is real.
// Either way the standard error stream gets "quelmordanix: replay: N keys,
// all screens the same".
//
// The adapter is the journal's for the whole session, after a take-over
// too: the game chose its screen mode from it at the start. What the program
// asks of the host as it goes (whether it ends without warning, whether it
// has a command interpreter) is journaled as any answer.
//
// Replaying and recording at once writes a journal of the whole session: the
// replayed part as it was recorded, then the rest.
//
// A journal that cannot be written on (a full disk, the largest size a
// journal may have) stops there and the session goes on: the player is told
// at once through the machine's notice, and again when the program ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/journal/reader.h"
#include "pc/journal/writer.h"
#include "pc/pc.h"

namespace qmx::pc::journal {

// What the end of a replay leads to.
enum class AtEnd {
  playOn,  // the player takes over
  stop,    // the program ends there, with status 0, when it waits for a key
};

struct Replay {
  Contents contents;
  double speed = 1;  // 1: the original pace; 0: as fast as possible
  AtEnd atEnd = AtEnd::playOn;
};

// The status of a program whose replay differs.
inline constexpr int kReplayDiffers = 3;

class JournalLayer final : public Layer {
 public:
  // Over `host`, which must outlive the layer. Replays `replay` when given;
  // writes into `writer` when given, with the header of the replay, or else
  // of the host and of `args` (the program's arguments after its name).
  JournalLayer(Backend& host, std::optional<Replay> replay, std::unique_ptr<Writer> writer,
               std::vector<std::string> args);
  ~JournalLayer() override;

  void videoChanged(int first, int count) override;
  void adapterChanged(AdapterChange what) override;
  bool monochrome() const override { return header_.monochrome; }

  uint16_t readKey() override;
  bool keyWaiting() override;

  void tone(int hz, int ms) override;
  void delay(int ms) override;
  long clockSeconds() override;

  const char* getEnv(const char* name) override;
  int runProgram(const char* program) override;

  void writeStdout(const std::string& text) override;
  void writeStderr(const std::string& text) override;
  [[noreturn]] void exit(int status) override;

  int fileRequest(const FileCall& call) override;
  bool hostEndsWithoutWarning() override;
  bool hostHasCommandInterpreter() override;

  bool holdBreak(bool ctrlBreak) override;
  void noteCriticalError(int code, uint16_t ax) override;
  void noteHangup() override;

 private:
  using Timer = std::chrono::steady_clock;

  // `fileRequest`: the call is a DOS file request, the only place where a
  // critical error can come.
  void enter(bool fileRequest = false);
  void fireDueInterrupts(bool fileRequest);
  void fire(const Interrupt& interrupt);
  void takeBreak(Event event);

  // The next record of the replay when it is a T, consumed; null when the
  // replay has ended (used up now, or before). Another record: the replay
  // differs, where the program asked for `asked`.
  template <class T>
  const T* replayed(const std::string& asked);
  const File* replayedFile(const File& asked);
  bool askHost(HostQuestion question);

  // A record observed, replayed or not: written down, and the count of calls
  // starts again.
  void recorded(const Record& record);
  void checked(bool answer);

  // The milliseconds of a tone or delay to hand to the host; -1 for none.
  int timeToGive(int ms);
  void pace(uint32_t centiseconds);
  // `how` it stopped early, or null at the journal's end. The keys typed
  // meanwhile are dropped, unless the session is over (a hang-up), when
  // the host may no longer be asked for them.
  void endReplay(const char* how, bool sessionGoesOn = true);
  [[noreturn]] void differs(const std::string& what);
  // Tells the player at once when the journal has just stopped.
  void noticeStop();
  void finishWriting();
  uint32_t screenHash() const;

  Backend& host_;
  Header header_;
  std::unique_ptr<Writer> writer_;

  std::optional<Replay> replay_;
  size_t next_ = 0;          // the replay's next record
  uint64_t checksUsed_ = 0;  // of the key-check run at next_
  // Read in signal handlers, hence atomic.
  std::atomic<bool> replaying_{false};
  std::atomic<bool> stopAsked_{false};
  std::atomic<bool> heldCtrlC_{false};
  std::atomic<bool> heldCtrlBreak_{false};
  bool firingHangup_ = false;  // the replay runs a recorded hang-up
  bool stopNoticed_ = false;   // the player was told that the journal stopped

  uint64_t calls_ = 0;  // calls into the machine since the last record
  long keys_ = 0;       // keys handed to the program
  Timer::time_point lastKey_;
  double timeGivenMs_ = 0;  // tones and delays handed to the host since the last key
};

}  // namespace qmx::pc::journal
