/*
 * Stands between the program and a host backend, answering the program's requests from a journal
 * while one is replayed and from the host otherwise. A request counts itself in enter(), which
 * also runs the interrupts due at that call, then asks replayed() for the next record; a null
 * answer sends it on to the host. Either way the answer passes through recorded() or checked(),
 * which restart the count and feed the writer, so a replay can be recorded again by the same path.
 * The position next_, the count calls_ and the flag replaying_ tie the methods together, and the
 * order of their steps must be the same in recording and replaying.
 */
#include "pc/journal/layer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "pc/journal/codec.h"
#include "pc/videobios.h"

namespace qmx::pc::journal {

namespace {

// An atomic that used a lock could deadlock when the signal interrupts the very thread that holds
// it.
static_assert(std::atomic<bool>::is_always_lock_free, "the flags are set in signal handlers");

// The cap applies to the recorded pause before the speed divides it: at speed 2, a pause of a
// minute takes 2.5 seconds.
constexpr double kLongestPauseMs = 5000;
constexpr const char* kProgram = "quelmordanix: ";

// Gives a noun phrase that fits into the sentences of differs(). The final branch asserts its
// type, so a record kind added to the variant does not compile until it is given words here.
std::string describe(const Record& record) {
  return std::visit(
      [](const auto& r) -> std::string {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, Key>) {
          return "a key";
        } else if constexpr (std::is_same_v<T, Checks>) {
          return "a key check";
        } else if constexpr (std::is_same_v<T, Interrupt>) {
          // Indexed by the value of Event, so the names must keep the order of its enumerators.
          static constexpr const char* kNames[] = {"Ctrl-C", "Ctrl-Break", "a critical error", "a hang-up"};
          return kNames[static_cast<int>(r.event)];
        } else if constexpr (std::is_same_v<T, Clock>) {
          return "the clock";
        } else if constexpr (std::is_same_v<T, Environment>) {
          return "the environment variable " + r.name;
        } else if constexpr (std::is_same_v<T, Program>) {
          return "the program " + r.path;
        } else if constexpr (std::is_same_v<T, File>) {
          switch (r.op) {
            case FileRequest::Open:
              return "the file " + r.name + " opened";
            case FileRequest::Create:
              return "the file " + r.name + " created";
            case FileRequest::Read:
              return std::to_string(r.count) + " bytes read from handle " + std::to_string(r.handle);
            case FileRequest::Write:
              return std::to_string(r.count) + " bytes written to handle " + std::to_string(r.handle);
            case FileRequest::Close:
              return "handle " + std::to_string(r.handle) + " closed";
            case FileRequest::Rename:
              return "the file " + r.name + " renamed to " + r.target;
            case FileRequest::Delete:
              return "the file " + r.name + " deleted";
            case FileRequest::Commit:
              return "handle " + std::to_string(r.handle) + " committed";
            case FileRequest::CommitDirectory:
              return "the directory of " + r.name + " committed";
            case FileRequest::ExtendedError:
              return "the last file error";
            case FileRequest::FindFiles:
              return "the files " + r.name + " looked for";
          }
          return "a file";
        } else if constexpr (std::is_same_v<T, Exit>) {
          return "the end of the program";
        } else {
          static_assert(std::is_same_v<T, Host>);
          return r.question == HostQuestion::EndsWithoutWarning ? "the answer to whether the host ends without warning"
                                                                : "the answer to whether the host has a command "
                                                                  "interpreter";
        }
      },
      record);
}

// A request as the journal holds it: the bytes to write by their CRC-32.
File journaled(const FileCall& call) {
  // Only the fields this request uses are copied; the rest keep their defaults, which lets
  // sameRequest() compare all request fields whatever the request is.
  const unsigned fields = fileRequestInfo(call.request).fields;
  File asked;
  asked.op = call.request;
  if ((fields & kFileName) && call.name) asked.name = call.name;
  if ((fields & kFileTarget) && call.target) asked.target = call.target;
  if (fields & kFileHandle) asked.handle = call.handle;
  if (fields & kFileCount) asked.count = call.count;
  // A count of zero or less leaves the checksum at 0; a negative one would turn into a huge length
  // in the cast to size_t.
  if ((fields & kFileWritten) && call.writeFrom && call.count > 0) {
    asked.written = crc32(static_cast<const uint8_t*>(call.writeFrom), static_cast<size_t>(call.count));
  }
  return asked;
}

// The same request: everything but the answer.
bool sameRequest(const File& a, const File& b) {
  // The result, the bytes read and the files found are the answer and stay out of the comparison.
  // A write of the same length but other contents shows up through its checksum.
  return a.op == b.op && a.name == b.name && a.target == b.target && a.handle == b.handle && a.count == b.count &&
         a.written == b.written;
}

}  // namespace

// lastKey_ starts at construction, so the first key's time is counted from there. With a replay,
// `args` goes unused, since the header comes from the journal.
JournalLayer::JournalLayer(Backend& host, std::optional<Replay> replay, std::unique_ptr<Writer> writer,
                           std::vector<std::string> args)
    : host_(host), writer_(std::move(writer)), replay_(std::move(replay)), lastKey_(Timer::now()) {
  if (replay_) {
    header_ = replay_->contents.header;
    replaying_ = true;
  } else {
    header_.monochrome = host_.monochrome();
    header_.args = std::move(args);
  }
  // The header has to precede any record. Writing it can already fail, hence the check straight
  // after.
  if (writer_) writer_->begin(header_);
  noticeStop();
}

JournalLayer::~JournalLayer() = default;

// ---------------------------------------------------------------- the output the journal passes on

void JournalLayer::videoChanged(int first, int count) {
  // Output leaves no record, yet it must be counted: interrupts are placed by the number of calls,
  // and an output call that skipped enter() would shift them.
  enter();
  host_.videoChanged(first, count);
}

void JournalLayer::adapterChanged(AdapterChange what) {
  enter();
  host_.adapterChanged(what);
}

void JournalLayer::tone(int hz, int ms) {
  enter();
  if (const int given = timeToGive(ms); given >= 0) host_.tone(hz, given);
}

void JournalLayer::delay(int ms) {
  enter();
  if (const int given = timeToGive(ms); given >= 0) host_.delay(given);
}

// At speed 4 a tone of 200 ms is handed on as 50 ms, and those 50 are added to timeGivenMs_ so
// that pace() does not wait for them a second time. Outside a replay the time passes unchanged and
// is not summed.
int JournalLayer::timeToGive(int ms) {
  if (!replaying_) return ms;
  if (replay_->speed <= 0) return -1;
  const int scaled = static_cast<int>(ms / replay_->speed);
  timeGivenMs_ += scaled;
  return scaled;
}

void JournalLayer::writeStdout(const std::string& text) {
  enter();
  // Only the OS shell's banner goes there, and no shell is started.
  if (!replaying_) host_.writeStdout(text);
}

void JournalLayer::writeStderr(const std::string& text) {
  enter();
  host_.writeStderr(text);
}

// ---------------------------------------------------------------- what the program observes

uint16_t JournalLayer::readKey() {
  enter();
  // Taken after enter(), whose interrupt handlers may have changed the screen, and before the wait
  // for the key.
  const uint32_t screen = screenHash();
  if (const Key* key = replayed<Key>("a key")) {
    // Compared before keys_ goes up, because differs() names the key as keys_ + 1.
    if (key->screen != screen) differs("the screen it was pressed on is not the one recorded");
    // Must come before lastKey_ is set, since pace() measures the time already passed from it.
    pace(key->centiseconds);
    ++keys_;
    lastKey_ = Timer::now();
    // Writes the recorded time, not the one measured now, so a journal made from a fast replay
    // keeps the original pace.
    recorded(*key);
    return key->key;
  }
  Key key;
  key.key = host_.readKey();
  key.screen = screen;
  const auto now = Timer::now();
  // Whole centiseconds, rounded down: 1,239 ms become 123. After a take-over the first key is
  // timed from the last replayed one.
  const auto centiseconds = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastKey_).count() / 10;
  key.centiseconds = static_cast<uint32_t>(std::clamp<long long>(centiseconds, 0, UINT32_MAX));
  ++keys_;
  lastKey_ = now;
  recorded(key);
  return key.key;
}

bool JournalLayer::keyWaiting() {
  enter();
  if (replaying_) {
    const std::vector<Record>& records = replay_->contents.records;
    if (next_ < records.size()) {
      // One record stands for a whole run of checks, so replayed(), which consumes a record at
      // each call, does not fit. With a count of 3, next_ moves on only at the third check.
      const Checks* checks = std::get_if<Checks>(&records[next_]);
      if (!checks) differs("the program asked for a key check; the journal has " + describe(records[next_]));
      const bool answer = checks->answer;
      if (++checksUsed_ == checks->count) {
        checksUsed_ = 0;
        ++next_;
      }
      checked(answer);
      return answer;
    }
    // A program that ends where the journal ends stops where it waits for the
    // player's next key, as he would see it: no key is waiting yet.
    if (replay_->atEnd == AtEnd::stop) {
      // The replay is still on here; it ends in the program's next request that needs a record,
      // usually readKey(), where endReplay() exits.
      checked(false);
      return false;
    }
    endReplay(nullptr);
  }
  const bool answer = host_.keyWaiting();
  checked(answer);
  return answer;
}

long JournalLayer::clockSeconds() {
  enter();
  // The request has no argument to compare, so only the kind of record can differ.
  if (const Clock* clock = replayed<Clock>("the clock")) {
    recorded(*clock);
    return static_cast<long>(clock->seconds);
  }
  const journal::Clock clock{host_.clockSeconds()};
  recorded(clock);
  return static_cast<long>(clock.seconds);
}

const char* JournalLayer::getEnv(const char* name) {
  enter();
  const std::string asked = name ? name : "";
  if (const Environment* variable = replayed<Environment>("the environment variable " + asked)) {
    if (variable->name != asked) {
      differs("the program asked for the environment variable " + asked + "; the journal has " + variable->name);
    }
    recorded(*variable);
    // The pointer leads into the replay's contents, which the layer keeps after the replay has
    // ended, so it stays valid for as long as the layer lives.
    return variable->set ? variable->value.c_str() : nullptr;
  }
  const char* value = host_.getEnv(name);
  // The flag tells a variable that is not set from one set to an empty string.
  recorded(Environment{asked, value != nullptr, value ? value : ""});
  return value;
}

int JournalLayer::runProgram(const char* program) {
  enter();
  const std::string asked = program ? program : "";
  if (const Program* run = replayed<Program>("the program " + asked)) {
    if (run->path != asked) differs("the program ran " + asked + "; the journal has " + run->path);
    recorded(*run);
    return run->status;
  }
  const int status = host_.runProgram(program);
  recorded(Program{asked, status});
  return status;
}

bool JournalLayer::hostEndsWithoutWarning() { return askHost(HostQuestion::EndsWithoutWarning); }
bool JournalLayer::hostHasCommandInterpreter() { return askHost(HostQuestion::HasCommandInterpreter); }

bool JournalLayer::askHost(HostQuestion question) {
  enter();
  Host asked{question, false};
  // Only the question matters for the description; the answer in `asked` is still a placeholder
  // here.
  if (const Host* answer = replayed<Host>(describe(asked))) {
    if (answer->question != question) {
      differs("the program asked for " + describe(asked) + "; the journal has " + describe(*answer));
    }
    recorded(*answer);
    return answer->answer;
  }
  asked.answer =
      question == HostQuestion::EndsWithoutWarning ? host_.endsWithoutWarning() : host_.hasCommandInterpreter();
  recorded(asked);
  return asked.answer;
}

void JournalLayer::exit(int status) {
  enter();
  const Exit ending{status, screenHash()};
  if (const Exit* recordedEnd = replayed<Exit>("the end of the program")) {
    if (recordedEnd->status != status) {
      differs("the program ended with status " + std::to_string(status) + "; the journal has status " +
              std::to_string(recordedEnd->status));
    }
    if (recordedEnd->screen != ending.screen) differs("the last screen is not the one recorded");
    // endReplay() would not do here: with AtEnd::stop it exits with status 0, and the program's
    // own status has to reach the host.
    replaying_ = false;
    host_.writeStderr(std::string(kProgram) + "replay: " + std::to_string(keys_) + " keys, all screens the same\n");
  }
  // Has to come before finishWriting(), which gives up the writer.
  recorded(ending);
  finishWriting();
  host_.exit(status);
  std::abort();  // a backend's exit never comes back
}

// ---------------------------------------------------------------- interrupts

bool JournalLayer::holdBreak(bool ctrlBreak) {
  // The player's Ctrl-C ends a replay; it is not given to the game.
  if (replaying_) {
    // Only a flag is set, as this may run in a signal handler; the next enter() ends the replay.
    stopAsked_ = true;
    return true;
  }
  // Without a writer there is no journal to place the break in, so it is not held. When held, it
  // is a flag and not a count: two Ctrl-C before the next call arrive as one.
  if (!writer_) return false;
  (ctrlBreak ? heldCtrlBreak_ : heldCtrlC_) = true;
  return true;
}

// During a replay calls_ equals the recorded count at this point, so a journal written alongside
// gets the same number. Recording it restarts the count, and the handler's own calls are counted
// from here.
void JournalLayer::noteCriticalError(int code, uint16_t ax) {
  Interrupt interrupt;
  interrupt.event = Event::CriticalError;
  interrupt.calls = calls_;
  interrupt.code = code;
  interrupt.ax = ax;
  recorded(interrupt);
}

void JournalLayer::noteHangup() {
  // A hang-up that the replay did not start itself is a real one.
  if (replaying_ && !firingHangup_) endReplay("stopped by a hang-up", false);
  // Cleared at once, so that another hang-up during the same replay counts as real.
  firingHangup_ = false;
  Interrupt interrupt;
  interrupt.event = Event::Hangup;
  interrupt.calls = calls_;
  recorded(interrupt);
}

// Every call of the program into the machine comes through here first.
void JournalLayer::enter(bool fileRequest) {
  // Counted before anything is run, so the first call after a record is number 1.
  ++calls_;
  if (replaying_ && stopAsked_) endReplay("stopped by the player");
  // Tested afresh because endReplay() may just have cleared it; the call then goes on as a live
  // one.
  if (replaying_) {
    fireDueInterrupts(fileRequest);
    return;
  }
  // The exchange reads and clears in one step, so a signal that comes in between is not lost.
  if (heldCtrlC_.exchange(false)) takeBreak(Event::CtrlC);
  if (heldCtrlBreak_.exchange(false)) takeBreak(Event::CtrlBreak);
}

void JournalLayer::fireDueInterrupts(bool fileRequest) {
  const std::vector<Record>& records = replay_->contents.records;
  // Several interrupts can fall on one call. If both breaks were held at call 5 and the first
  // handler made no calls, they are recorded with counts 5 and 0, and the second matches once the
  // first has reset calls_. A handler's calls may also end the replay, hence the test of
  // replaying_.
  while (replaying_ && next_ < records.size()) {
    const Interrupt* interrupt = std::get_if<Interrupt>(&records[next_]);
    if (!interrupt || interrupt->calls != calls_) return;
    // The program's handler opens its box on the game's screen, which a
    // file request finds up; anywhere else it may not exist yet.
    if (interrupt->event == Event::CriticalError && !fileRequest) {
      differs("the journal has a critical error where the program made no file request");
    }
    // Moved on before the handler runs, because the handler's own requests take their records from
    // next_.
    ++next_;
    fire(*interrupt);
  }
}

void JournalLayer::fire(const Interrupt& interrupt) {
  switch (interrupt.event) {
    case Event::CtrlC:
    case Event::CtrlBreak:
      takeBreak(interrupt.event);
      break;
    case Event::CriticalError:
      // Written down when the handler starts, as when it was recorded.
      raiseCriticalError(interrupt.code, interrupt.ax);
      break;
    case Event::Hangup:
      // The line it answers was for a player whose session ended; the save
      // it made was replayed, not made.
      firingHangup_ = true;
      runHangupHandler();
      break;
  }
}

// Serves recording and replaying alike. The record is written before the handler starts, so that
// whatever the handler observes follows it; with no handler installed the break is recorded all
// the same.
void JournalLayer::takeBreak(Event event) {
  Interrupt interrupt;
  interrupt.event = event;
  interrupt.calls = calls_;
  recorded(interrupt);
  if (BreakHandler handler = event == Event::CtrlC ? getCtrlCVector() : getCtrlBreakVector()) handler();
}

// ---------------------------------------------------------------- replaying

template <class T>
const T* JournalLayer::replayed(const std::string& asked) {
  if (!replaying_) return nullptr;
  const std::vector<Record>& records = replay_->contents.records;
  // With AtEnd::playOn, endReplay() returns and the null sends the caller to the host; with
  // AtEnd::stop it exits.
  if (next_ == records.size()) {
    endReplay(nullptr);
    return nullptr;
  }
  // A run of key checks not yet used up still stands at next_, so any other request made in the
  // middle of it is a difference too.
  const T* record = std::get_if<T>(&records[next_]);
  if (!record) differs("the program asked for " + asked + "; the journal has " + describe(records[next_]));
  ++next_;
  return record;
}

const File* JournalLayer::replayedFile(const File& asked) {
  const File* answer = replayed<File>(describe(asked));
  if (answer && !sameRequest(*answer, asked)) {
    differs("the program asked for " + describe(asked) + "; the journal has " + describe(*answer) +
            (answer->op == FileRequest::Write ? " (other bytes)" : ""));
  }
  return answer;
}

int JournalLayer::fileRequest(const FileCall& call) {
  File asked = journaled(call);
  // Runs a recorded critical error before the answer is taken, since its record and those of its
  // handler stand ahead of the request's own.
  enter(true);
  const unsigned fields = fileRequestInfo(call.request).fields;
  if (const File* answer = replayedFile(asked)) {
    // The reader made sure that a read gives no more than was asked for.
    if ((fields & kFileBytesRead) && answer->result > 0) {
      std::memcpy(call.readInto, answer->bytes.data(), answer->bytes.size());
    }
    if ((fields & kFilesFound) && call.found) *call.found = answer->found;
    recorded(*answer);
    return answer->result;
  }
  // A critical error raised in here is written when its handler starts, and this request only
  // after the host returns, which gives the order the replay relies on.
  asked.result = hostFileRequest(call);
  if ((fields & kFileBytesRead) && asked.result > 0) {
    const auto* bytes = static_cast<const uint8_t*>(call.readInto);
    asked.bytes.assign(bytes, bytes + asked.result);
  }
  if ((fields & kFilesFound) && call.found) asked.found = *call.found;
  recorded(asked);
  return asked.result;
}

// Waits out what is left of the recorded pause. For 800 centiseconds at speed 2, the 8,000 ms are
// capped to 5,000 and halved to 2,500; with 300 ms elapsed and 1,200 ms of tones given, 1,300 ms
// remain.
void JournalLayer::pace(uint32_t centiseconds) {
  const double speed = replay_->speed;
  if (speed <= 0) return;
  const double wanted = std::min(centiseconds * 10.0, kLongestPauseMs) / speed;
  const double elapsed = std::chrono::duration<double, std::milli>(Timer::now() - lastKey_).count();
  // A backend may owe the time of its tones and sleep it later.
  const double passed = std::max(elapsed, timeGivenMs_);
  timeGivenMs_ = 0;
  // Goes straight to the host: the layer's own delay() would count a call the program never made
  // and scale the time again.
  if (wanted > passed) host_.delay(static_cast<int>(wanted - passed + 0.5));
}

void JournalLayer::endReplay(const char* how, bool sessionGoesOn) {
  replaying_ = false;
  std::string line = kProgram;
  line += how ? std::string("replay ") + how + " after " : std::string("replay: ");
  line += std::to_string(keys_) + " keys, all screens the same";
  // Mentioned only when the journal was used up; a replay stopped early never reached its end.
  if (!how && !replay_->contents.finished) {
    line += "; the journal ends there without its end mark";
    if (const size_t cut = replay_->contents.cutShortAt) line += ", cut short at byte " + std::to_string(cut);
  }
  host_.writeStderr(line + "\n");
  // This path does not return, so the writer is finished first. No exit record is written, as the
  // program itself did not end.
  if (replay_->atEnd == AtEnd::stop) {
    finishWriting();
    host_.exit(0);
  }
  // Keys typed while the replay ran were not meant for this game.
  while (sessionGoesOn && host_.keyWaiting()) host_.readKey();
}

void JournalLayer::differs(const std::string& what) {
  replaying_ = false;
  host_.writeStderr(std::string(kProgram) + "the replay differs at key " + std::to_string(keys_ + 1) + ", game turn " +
                    std::to_string(currentGameTurn()) + "\n" + kProgram + what + "\n");
  finishWriting();
  host_.exit(kReplayDiffers);
  std::abort();  // a backend's exit never comes back
}

// ---------------------------------------------------------------- recording

void JournalLayer::recorded(const Record& record) {
  // Reset even without a writer, because a replay finds its interrupts by this count.
  calls_ = 0;
  if (!writer_) return;
  writer_->append(record);
  noticeStop();
}

void JournalLayer::checked(bool answer) {
  // Restarts at each single check, so an interrupt's count runs from the last check of a run, not
  // from its first.
  calls_ = 0;
  if (writer_) writer_->check(answer);
}

void JournalLayer::noticeStop() {
  // Tells the player once only, however many records follow the failure.
  if (stopNoticed_ || !writer_ || writer_->failure().empty()) return;
  stopNoticed_ = true;
  host_.notice("the journal " + writer_->path() + " stops here: " + writer_->failure());
}

void JournalLayer::finishWriting() {
  if (!writer_) return;
  writer_->finish();
  if (!writer_->failure().empty()) {
    host_.writeStderr(std::string(kProgram) + "the journal " + writer_->path() +
                      " could not be written to its end: " + writer_->failure() + "\n");
  }
  // From here on recording does nothing, and a second call returns at once.
  writer_.reset();
}

uint32_t JournalLayer::screenHash() const {
  const VideoBiosState& adapter = videoAdapter();
  uint8_t cursor[8];
  int i = 0;
  for (int value : {adapter.cursorRow, adapter.cursorColumn, adapter.cursorStart, adapter.cursorEnd}) {
    // Low byte first, whatever the machine's own order, so that a journal replays elsewhere: 300
    // gives 44 and 1. Four values of two bytes fill the array exactly.
    cursor[i++] = static_cast<uint8_t>(value);
    cursor[i++] = static_cast<uint8_t>(value >> 8);
  }
  // The checksum of the video page is carried into that of the cursor, so one number covers both
  // and a moved cursor alone counts as another screen.
  return crc32(cursor, sizeof cursor, crc32(videoMemory(), 2 * kVideoCells));
}

}  // namespace qmx::pc::journal
