#include "pc/journal/layer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "pc/dosfile.h"
#include "pc/journal/codec.h"

namespace qmx::pc::journal {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the flags are set in signal handlers");

constexpr double kLongestPauseMs = 5000;
constexpr const char* kProgram = "quelmordanix: ";

std::string describe(const Record& record) {
  return std::visit(
      [](const auto& r) -> std::string {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, Key>) {
          return "a key";
        } else if constexpr (std::is_same_v<T, Checks>) {
          return "a key check";
        } else if constexpr (std::is_same_v<T, Interrupt>) {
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

File named(FileRequest op, const char* name) {
  File asked;
  asked.op = op;
  asked.name = name ? name : "";
  return asked;
}

File onHandle(FileRequest op, int handle) {
  File asked;
  asked.op = op;
  asked.handle = handle;
  return asked;
}

// The same request: everything but the answer.
bool sameRequest(const File& a, const File& b) {
  return a.op == b.op && a.name == b.name && a.target == b.target && a.handle == b.handle && a.count == b.count &&
         a.written == b.written;
}

}  // namespace

JournalLayer::JournalLayer(Backend& host, std::optional<Replay> replay, std::unique_ptr<Writer> writer,
                           std::vector<std::string> args)
    : host_(host), writer_(std::move(writer)), replay_(std::move(replay)), lastKey_(Timer::now()) {
  if (replay_) {
    header_ = replay_->contents.header;
    replaying_ = true;
    // The adapter starts in its own mode, as the recorded one did.
    if (header_.monochrome != host_.monochrome()) host_.setMode(header_.monochrome ? 7 : 3);
  } else {
    header_.monochrome = host_.monochrome();
    header_.args = std::move(args);
  }
  if (writer_) writer_->begin(header_);
}

JournalLayer::~JournalLayer() = default;

// ---------------------------------------------------------------- the output the journal passes on

void JournalLayer::videoChanged(int first, int count) {
  enter();
  host_.videoChanged(first, count);
}

void JournalLayer::setMode(int mode) {
  enter();
  host_.setMode(mode);
}

void JournalLayer::setCursorPos(int row, int column) {
  enter();
  host_.setCursorPos(row, column);
}

void JournalLayer::setCursorShape(int startLine, int endLine) {
  enter();
  host_.setCursorShape(startLine, endLine);
}

void JournalLayer::setBorder(int colour) {
  enter();
  host_.setBorder(colour);
}

void JournalLayer::tone(int hz, int ms) {
  enter();
  if (const int given = timeToGive(ms); given >= 0) host_.tone(hz, given);
}

void JournalLayer::delay(int ms) {
  enter();
  if (const int given = timeToGive(ms); given >= 0) host_.delay(given);
}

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
  const uint32_t screen = screenHash();
  if (const Key* key = replayed<Key>("a key")) {
    if (key->screen != screen) differs("the screen it was pressed on is not the one recorded");
    pace(key->centiseconds);
    ++keys_;
    lastKey_ = Timer::now();
    recorded(*key);
    return key->key;
  }
  Key key;
  key.key = host_.readKey();
  key.screen = screen;
  const auto now = Timer::now();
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
    return variable->set ? variable->value.c_str() : nullptr;
  }
  const char* value = host_.getEnv(name);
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

int JournalLayer::fileOpen(const char* name) { return file(named(FileRequest::Open, name)); }
int JournalLayer::fileCreate(const char* name) { return file(named(FileRequest::Create, name)); }

int JournalLayer::fileRead(int handle, void* buffer, int count) {
  File asked = onHandle(FileRequest::Read, handle);
  asked.count = count;
  return file(std::move(asked), buffer);
}

int JournalLayer::fileWrite(int handle, const void* buffer, int count) {
  File asked = onHandle(FileRequest::Write, handle);
  asked.count = count;
  if (buffer && count > 0) asked.written = crc32(static_cast<const uint8_t*>(buffer), static_cast<size_t>(count));
  return file(std::move(asked), nullptr, buffer);
}

int JournalLayer::fileCommit(int handle) { return file(onHandle(FileRequest::Commit, handle)); }
int JournalLayer::fileClose(int handle) { return file(onHandle(FileRequest::Close, handle)); }

int JournalLayer::fileRename(const char* from, const char* to) {
  File asked = named(FileRequest::Rename, from);
  asked.target = to ? to : "";
  return file(std::move(asked));
}

int JournalLayer::fileCommitDirectory(const char* name) { return file(named(FileRequest::CommitDirectory, name)); }
int JournalLayer::fileDelete(const char* name) { return file(named(FileRequest::Delete, name)); }
int JournalLayer::fileExtendedError() { return file(named(FileRequest::ExtendedError, "")); }

int JournalLayer::fileFindFiles(const char* pattern, std::vector<DosFileInfo>* found) {
  return file(named(FileRequest::FindFiles, pattern), nullptr, nullptr, found);
}

bool JournalLayer::hostEndsWithoutWarning() { return askHost(HostQuestion::EndsWithoutWarning); }
bool JournalLayer::hostHasCommandInterpreter() { return askHost(HostQuestion::HasCommandInterpreter); }

bool JournalLayer::askHost(HostQuestion question) {
  enter();
  Host asked{question, false};
  if (const Host* answer = replayed<Host>(describe(asked))) {
    if (answer->question != question) {
      differs("the program asked for " + describe(asked) + "; the journal has " + describe(*answer));
    }
    recorded(*answer);
    return answer->answer;
  }
  asked.answer = question == HostQuestion::EndsWithoutWarning ? host_.endsWithoutWarning()
                                                              : host_.hasCommandInterpreter();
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
    replaying_ = false;
    host_.writeStderr(std::string(kProgram) + "replay: " + std::to_string(keys_) + " keys, all screens the same\n");
  }
  recorded(ending);
  finishWriting();
  host_.exit(status);
  std::abort();  // a backend's exit never comes back
}

// ---------------------------------------------------------------- interrupts

bool JournalLayer::holdBreak(bool ctrlBreak) {
  // The player's Ctrl-C ends a replay; it is not given to the game.
  if (replaying_) {
    stopAsked_ = true;
    return true;
  }
  if (!writer_) return false;
  (ctrlBreak ? heldCtrlBreak_ : heldCtrlC_) = true;
  return true;
}

void JournalLayer::noteCriticalError(int code, uint16_t ax) {
  Interrupt interrupt;
  interrupt.event = Event::CriticalError;
  interrupt.calls = calls_;
  interrupt.code = code;
  interrupt.ax = ax;
  recorded(interrupt);
}

void JournalLayer::noteHangup() {
  if (replaying_ && !firingHangup_) endReplay("stopped by a hang-up");
  firingHangup_ = false;
  Interrupt interrupt;
  interrupt.event = Event::Hangup;
  interrupt.calls = calls_;
  recorded(interrupt);
}

// Every call of the program into the machine comes through here first.
void JournalLayer::enter(bool fileRequest) {
  ++calls_;
  if (replaying_ && stopAsked_) endReplay("stopped by the player");
  if (replaying_) {
    fireDueInterrupts(fileRequest);
    return;
  }
  if (heldCtrlC_.exchange(false)) takeBreak(Event::CtrlC);
  if (heldCtrlBreak_.exchange(false)) takeBreak(Event::CtrlBreak);
}

void JournalLayer::fireDueInterrupts(bool fileRequest) {
  const std::vector<Record>& records = replay_->contents.records;
  while (replaying_ && next_ < records.size()) {
    const Interrupt* interrupt = std::get_if<Interrupt>(&records[next_]);
    if (!interrupt || interrupt->calls != calls_) return;
    // The program's handler opens its box on the game's screen, which a
    // file request finds up; anywhere else it may not exist yet.
    if (interrupt->event == Event::CriticalError && !fileRequest) {
      differs("the journal has a critical error where the program made no file request");
    }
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
  if (next_ == records.size()) {
    endReplay(nullptr);
    return nullptr;
  }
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

int JournalLayer::file(File asked, void* readInto, const void* writeFrom, std::vector<DosFileInfo>* found) {
  enter(true);
  if (const File* answer = replayedFile(asked)) {
    // The reader made sure that a read gives no more than was asked for.
    if (answer->op == FileRequest::Read && answer->result > 0) {
      std::memcpy(readInto, answer->bytes.data(), answer->bytes.size());
    }
    if (found) *found = answer->found;
    recorded(*answer);
    return answer->result;
  }
  switch (asked.op) {
    case FileRequest::Open:
      asked.result = hostOpen(asked.name.c_str());
      break;
    case FileRequest::Create:
      asked.result = hostCreate(asked.name.c_str());
      break;
    case FileRequest::Read:
      asked.result = hostRead(asked.handle, readInto, asked.count);
      if (asked.result > 0) {
        const auto* bytes = static_cast<const uint8_t*>(readInto);
        asked.bytes.assign(bytes, bytes + asked.result);
      }
      break;
    case FileRequest::Write:
      asked.result = hostWrite(asked.handle, writeFrom, asked.count);
      break;
    case FileRequest::Close:
      asked.result = hostClose(asked.handle);
      break;
    case FileRequest::Rename:
      asked.result = hostRename(asked.name.c_str(), asked.target.c_str());
      break;
    case FileRequest::Delete:
      asked.result = hostDelete(asked.name.c_str());
      break;
    case FileRequest::Commit:
      asked.result = hostCommit(asked.handle);
      break;
    case FileRequest::CommitDirectory:
      asked.result = hostCommitDirectory(asked.name.c_str());
      break;
    case FileRequest::ExtendedError:
      asked.result = hostExtendedError();
      break;
    case FileRequest::FindFiles:
      asked.result = hostFindFiles(asked.name.c_str(), found);
      if (found) asked.found = *found;
      break;
  }
  recorded(asked);
  return asked.result;
}

void JournalLayer::pace(uint32_t centiseconds) {
  const double speed = replay_->speed;
  if (speed <= 0) return;
  const double wanted = std::min(centiseconds * 10.0, kLongestPauseMs) / speed;
  const double elapsed = std::chrono::duration<double, std::milli>(Timer::now() - lastKey_).count();
  // A backend may owe the time of its tones and sleep it later.
  const double passed = std::max(elapsed, timeGivenMs_);
  timeGivenMs_ = 0;
  if (wanted > passed) host_.delay(static_cast<int>(wanted - passed + 0.5));
}

void JournalLayer::endReplay(const char* how) {
  replaying_ = false;
  std::string line = kProgram;
  line += how ? std::string("replay ") + how + " after " : std::string("replay: ");
  line += std::to_string(keys_) + " keys, all screens the same";
  if (!how && !replay_->contents.finished) line += "; the journal ends there without its end mark";
  host_.writeStderr(line + "\n");
  if (replay_->atEnd == AtEnd::stop) {
    finishWriting();
    host_.exit(0);
  }
  // Keys typed while the replay ran were not meant for this game.
  while (host_.keyWaiting()) host_.readKey();
}

void JournalLayer::differs(const std::string& what) {
  replaying_ = false;
  host_.writeStderr(std::string(kProgram) + "the replay differs at key " + std::to_string(keys_ + 1) +
                    ", game turn " + std::to_string(currentGameTurn()) + "\n" + kProgram + what + "\n");
  finishWriting();
  host_.exit(kReplayDiffers);
  std::abort();  // a backend's exit never comes back
}

// ---------------------------------------------------------------- recording

void JournalLayer::recorded(const Record& record) {
  calls_ = 0;
  if (writer_) writer_->append(record);
}

void JournalLayer::checked(bool answer) {
  calls_ = 0;
  if (writer_) writer_->check(answer);
}

void JournalLayer::finishWriting() {
  if (!writer_) return;
  writer_->finish();
  if (!writer_->failure().empty()) {
    host_.writeStderr(std::string(kProgram) + "the journal " + writer_->path() +
                      " could not be written to its end: " + writer_->failure() + "\n");
  }
  writer_.reset();
}

uint32_t JournalLayer::screenHash() const {
  int row = 0, column = 0, startLine = 0, endLine = 0;
  host_.cursorPos(&row, &column);
  host_.cursorShape(&startLine, &endLine);
  uint8_t cursor[8];
  int i = 0;
  for (int value : {row, column, startLine, endLine}) {
    cursor[i++] = static_cast<uint8_t>(value);
    cursor[i++] = static_cast<uint8_t>(value >> 8);
  }
  return crc32(cursor, sizeof cursor, crc32(videoMemory(), 2 * kVideoCells));
}

}  // namespace qmx::pc::journal
