// server_load: the game server under load. Starts a server on 127.0.0.1,
// makes many games through its API and plays them all at once with bots
// that type as the random-play tool does, one key at a time at a player's
// pace, each waiting for the screen its key changed; then prints what the
// server held and served, the time from a key to its screen, what the
// server and the games' programs cost, and what went wrong. With --parked
// it makes games, has their setups typed and leaves them, to measure what
// a server holding many games that nobody plays costs.
//
//   server_load [--games G] [--seconds S] [--pace MS] [--parked N] ...
//
// Its last line:
//   server_load: G games, K keys/s, p50 A ms, p99 B ms, worst C ms, lost L
// where L counts the keys the server lost (sent, never read by the game,
// though the keyboard stayed with their player), the keys read whose
// screen never reached their player, keys a game read that no player of
// it typed, and every frame or status a seat was sent that was not its.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "load/diskstat.h"
#include "load/game.h"
#include "load/journal_keys.h"
#include "load/ledger.h"
#include "load/procstat.h"
#include "load/run.h"
#include "load/server_process.h"

namespace fs = std::filesystem;
using namespace qmx::load;

namespace {

// The values of the command line. The defaults are written out again in kUsage, so a change here
// needs one there. server and program stay empty until startServer() fills in the programs beside
// the bench.
struct Options {
  int games = 100;
  int seconds = 30;
  int pace = 500;
  int quiet = 3000;
  int threads = 2;
  int concurrency = 64;  // games made and not in play yet, at most
  // Above zero, this chooses park() in place of play().
  long parked = 0;
  int parkWait = 120;
  int wake = 20;
  uint32_t seed = 1;
  bool keep = false;
  bool noSync = false;
  bool withSetups = false;
  std::string dir = "/tmp";
  std::string server;
  std::string program;
  std::vector<std::string> serverArgs;
};

const char* const kUsage =
    "Usage: server_load [OPTION]...\n"
    "Plays many games at once on a game server of its own, on 127.0.0.1.\n"
    "\n"
    "  --games G          games in play at once (100)\n"
    "  --seconds S        how long they are measured (30)\n"
    "  --pace MS          a player's think time between an answer and his next\n"
    "                     key, on average (500; half to one and a half of it)\n"
    "  --quiet MS         a key without an answer this long changed nothing (3000)\n"
    "  --threads N        threads of bots (2)\n"
    "  --concurrency N    games being made at once, at most (64)\n"
    "  --parked N         make N games, type their setups and leave them; then\n"
    "                     measure the server holding them parked and a server\n"
    "                     started again on them, and wake --wake of them there\n"
    "  --park-wait S      how long to wait for the games to be parked (120)\n"
    "  --wake N           parked games joined again at the end (20)\n"
    "  --server-arg ARG   an option for the server (again for more)\n"
    "  --server PATH      the server (quelmordanix-server beside the bench's folder)\n"
    "  --game-program P   the game program (quelmordanix-remote, likewise)\n"
    "  --dir DIR          where the run's data folder is made (/tmp)\n"
    "  --keep             keep the data folder and the server's log\n"
    "  --with-setups      measure from the moment every game is in play, its setup\n"
    "                     typed meanwhile and its other players joining (a burst)\n"
    "  --no-sync          the games' journals are not synced to the disk at every\n"
    "                     key (to measure what the sync costs; never for play)\n"
    "  --seed N           the seed of the games and their keys (1)\n";

// Takes the options in order, so a later one replaces an earlier one, except --server-arg, which
// adds to a list. --help and an option without its value end the program from here; an unknown
// option returns false.
bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i on to the value, so that the loop's own step lands on the next option. It may
    // therefore be called only once for an option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "server_load: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--games")
      o->games = std::stoi(value());
    else if (arg == "--seconds")
      o->seconds = std::stoi(value());
    else if (arg == "--pace")
      o->pace = std::stoi(value());
    else if (arg == "--quiet")
      o->quiet = std::stoi(value());
    else if (arg == "--threads")
      o->threads = std::max(1, std::stoi(value()));
    else if (arg == "--concurrency")
      o->concurrency = std::max(1, std::stoi(value()));
    else if (arg == "--parked")
      o->parked = std::stol(value());
    else if (arg == "--park-wait")
      o->parkWait = std::stoi(value());
    else if (arg == "--wake")
      o->wake = std::stoi(value());
    else if (arg == "--server-arg")
      o->serverArgs.push_back(value());
    else if (arg == "--server")
      o->server = value();
    else if (arg == "--game-program")
      o->program = value();
    else if (arg == "--dir")
      o->dir = value();
    else if (arg == "--keep")
      o->keep = true;
    else if (arg == "--no-sync")
      o->noSync = true;
    else if (arg == "--with-setups")
      o->withSetups = true;
    else if (arg == "--seed")
      o->seed = static_cast<uint32_t>(std::stoul(value()));
    else if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else {
      std::fprintf(stderr, "server_load: unknown option %s\n%s", arg.c_str(), kUsage);
      return false;
    }
  }
  return true;
}

// Progress and errors go to the standard error, which leaves the standard output to the results.
void say(const char* format, auto... args) {
  std::fprintf(stderr, "server_load: ");
  std::fprintf(stderr, format, args...);
  std::fputc('\n', stderr);
}

// The programs beside the bench's folder (build/X/bench/server_load next
// to build/X/quelmordanix-server).
std::string beside(const char* name) {
  // The path comes from the running program and not from the working folder, so the bench can be
  // started from anywhere. If the link cannot be read, the path is empty and the result is the
  // bare name, relative to the working folder.
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return (self.parent_path().parent_path() / name).string();
}

// The bench's own limit of open files, raised as far as it may go; the
// limit it had, which the server starts with, as a service would.
long raiseFileLimit() {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  const long had = static_cast<long>(files.rlim_cur);
  // A process may raise its soft limit up to the hard one without privileges. The server's process
  // inherits the raised limit at the fork, which is why startServer() is given the old one to put
  // back.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  return had;
}

// The nearest-rank percentile: a sample that was measured, never a value between two. The samples
// must be in ascending order and p above 0 and at most 1. For 150 samples and p = 0.99 the rank is
// 148.5 rounded up to 149, which is index 148. Without samples it is 0.
double percentile(const std::vector<float>& sorted, double p) {
  if (sorted.empty()) return 0;
  const size_t at = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size()))) - 1;
  return sorted[std::min(at, sorted.size() - 1)];
}

// What the files under a folder take: their bytes, and the blocks of the
// file system that they and the folders hold.
struct DiskUse {
  long files = 0;
  long folders = 0;
  long long bytes = 0;
  // Counts every entry that lstat() can read, so this may be far above bytes when there are many
  // small files, each holding whole blocks.
  long long allocated = 0;
};

// Walks everything below dir; dir itself is not counted. An error ends the walk, and what was
// counted up to then is returned.
DiskUse diskUse(const fs::path& dir) {
  DiskUse use;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    struct stat st {};
    // lstat() looks at a link itself and not at its target. An entry that has gone since the
    // folder was read is skipped.
    if (lstat(it->path().c_str(), &st) != 0) continue;
    // st_blocks counts units of 512 bytes whatever the block size of the file system: 8 of them
    // are 4096 bytes.
    use.allocated += static_cast<long long>(st.st_blocks) * 512;
    if (S_ISREG(st.st_mode)) {
      ++use.files;
      use.bytes += static_cast<long long>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
      ++use.folders;
    }
  }
  return use;
}

// A game whose keys do not add up: what its bots sent (with how each was
// answered: s screen, h hand-over, q nothing, p none yet; ! the keyboard
// changed hands before the next) and what it read (* the screen changed
// before the next key).
void tell(const std::string& id, const std::vector<SentKey>& sent, const std::vector<ReadKey>& read) {
  std::string line = "game " + id + " sent:";
  for (const SentKey& key : sent) {
    char word[16];
    // The letters stand in the order of the Answer values (Pending, Screen, Status, Quiet), so a
    // change to that enum must be made here too.
    std::snprintf(word, sizeof word, " %04X%c%s", key.key, "pshq"[static_cast<int>(key.answer)],
                  key.handedOverAfter ? "!" : "");
    line += word;
  }
  line += "\n  read:";
  for (const ReadKey& key : read) {
    char word[16];
    std::snprintf(word, sizeof word, " %04X%s", key.key, key.changedAfter ? "*" : "");
    line += word;
  }
  say("%s", line.c_str());
}

// Waits until `done` or `seconds` have passed; false then.
template <class F>
bool waitFor(F done, double seconds) {
  // Asks again every 20 ms on the calling thread while the lanes go on working. The condition is
  // tested before the clock, so one that already holds gives true even with no time allowed.
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// One run of the bench: a server process, the lanes of bots with a thread each, and the folder
// they leave their files in. main() calls startServer() and startLanes(), then play() or park(),
// which stop both again. tally() and ledger() read the lanes' data without a lock, so they belong
// after stopLanes(), when the threads have been joined.
class Bench {
 public:
  explicit Bench(const Options& options) : o_(options) {}
  int main();

 private:
  bool startServer();
  bool launchServer(const char* log);
  void startLanes();
  void stopLanes();
  // Makes `count` games, `concurrency` at most at once in the making.
  bool makeGames(long count, const std::function<long()>& making);
  int play();
  int park();
  Tally tally() const;
  Audit ledger(long* unread) const;
  void costs(const Snapshot& from, const Snapshot& to, double seconds, int games) const;

  Options o_;
  Run run_;
  std::vector<std::thread> threads_;
  // One guard a lane keeps io.run() from returning while the lane has nothing to do. They are
  // declared after run_ so that they are destroyed before the contexts they refer to.
  std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guards_;
  fs::path base_;
  fs::path data_;
  // The server now running. launchServer() overwrites it, so the one before must have been stopped
  // by then or its pid is lost.
  pid_t server_ = -1;
  // The limit from before raiseFileLimit(), handed to every server started.
  long fileLimit_ = 0;
  std::atomic<long> posted_{0};  // games posted to their lanes, not begun there yet
};

// Settles which programs to run, makes the run's folder and starts the first server in it.
// Everything the run writes goes below base_, so that main() can remove it in one step.
bool Bench::startServer() {
  if (o_.server.empty()) o_.server = beside("quelmordanix-server");
  if (o_.program.empty()) o_.program = beside("quelmordanix-remote");
  std::string pattern = (fs::path(o_.dir) / "server_load.XXXXXX").string();
  // mkdtemp() writes the letters it chose over the X's, so pattern holds the real path afterwards.
  if (!mkdtemp(pattern.data())) {
    say("cannot make a folder in %s: %s", o_.dir.c_str(), std::strerror(errno));
    return false;
  }
  base_ = pattern;
  data_ = base_ / "data";
  if (o_.noSync) {
    // The game program, its syncs taken out (load/nosync.cpp).
    const fs::path wrapper = base_ / "game-without-sync";
    // The preload is set in a script around the game program and not in the server's environment,
    // so that the server keeps its own syncs. exec replaces the shell with the game program under
    // the same pid, so childrenOf() still finds it as a direct child of the server.
    std::FILE* script = std::fopen(wrapper.c_str(), "w");
    if (!script) return false;
    std::fprintf(script, "#!/bin/sh\nLD_PRELOAD='%s' exec '%s' \"$@\"\n",
                 beside("bench/libserver_load_nosync.so").c_str(), o_.program.c_str());
    std::fclose(script);
    fs::permissions(wrapper, fs::perms::owner_all);
    o_.program = wrapper.string();
  }
  return launchServer("server.log");
}

// A server on the run's data folder (again, for a server started again).
bool Bench::launchServer(const char* log) {
  std::string why;
  const auto started = qmx::load::startServer(o_.server, o_.program, data_.string(), (base_ / log).string(),
                                              o_.serverArgs, fileLimit_, &why);
  if (!started) {
    say("%s", why.c_str());
    return false;
  }
  server_ = started->pid;
  // A server started again may get another free port, so the address is set at each start.
  run_.settings.server = {boost::asio::ip::make_address("127.0.0.1"), started->port};
  say("server %d on 127.0.0.1:%u, data in %s", server_, started->port, data_.c_str());
  return true;
}

void Bench::startLanes() {
  for (int i = 0; i < o_.threads; ++i) {
    run_.lanes.push_back(std::make_unique<Lane>());
    guards_.push_back(boost::asio::make_work_guard(run_.lanes.back()->io));
  }
  for (auto& lane : run_.lanes) threads_.emplace_back([&io = lane->io] { io.run(); });
}

// stop() makes each run() return without waiting for the handlers still queued, and the join makes
// what the threads wrote visible here. The lanes themselves are kept, since their games and
// tallies are read next.
void Bench::stopLanes() {
  for (auto& lane : run_.lanes) lane->io.stop();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

// Hands out games to the lanes in turn while fewer than concurrency are in the making. making()
// tells how many the bots have under way; posted_ adds those whose handler has not finished yet.
// Without it this loop could post all the games before a lane had counted its first.
bool Bench::makeGames(long count, const std::function<long()>& making) {
  // Sets the seeds of neighbouring runs far apart: --seed 1 begins at 1000003 and --seed 2 at
  // 2000006, so their first million games made here have no seed in common.
  uint32_t seed = o_.seed * 1000003u;
  long made = 0;
  long last = -1;
  auto stalled = Clock::now();
  while (made < count) {
    if (making() + posted_.load() < o_.concurrency) {
      Lane& lane = *run_.lanes[static_cast<size_t>(made) % run_.lanes.size()];
      const uint32_t gameSeed = seed++;
      // Counted before the post, as the lane's thread may run the handler, and count down again,
      // before post() returns.
      ++posted_;
      boost::asio::post(lane.io, [this, &lane, gameSeed] {
        startGame(run_, lane, gameSeed);
        --posted_;
      });
      if (++made % 1000 == 0 && count > 2000) say("%ld games made", made);
      continue;
    }
    // Reached only when the limit is full. Any change in the number in the making starts the clock
    // again, so a slow server is waited for, and only 60 seconds without a change give up. The -1
    // in last makes the first pass count as a change.
    const long now = making();
    if (now != last) {
      last = now;
      stalled = Clock::now();
    } else if (Clock::now() - stalled > std::chrono::seconds(60)) {
      // The games posted less those still in the making: 100 posted with 64 under way came to 36.
      say("games stopped coming into play at %ld of %ld", made - now, count);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

Tally Bench::tally() const {
  Tally all;
  for (const auto& lane : run_.lanes) all.add(lane->tally);
  return all;
}

// The keys every game's bots sent against those its program read.
Audit Bench::ledger(long* unread) const {
  // The journals are read from the disk, so play() stops the server before it calls this. Each
  // game is audited by itself, since the order of keys means something only within one journal.
  Audit all;
  *unread = 0;
  int shown = 0;
  for (const auto& lane : run_.lanes) {
    for (const auto& game : lane->games) {
      // Without an id there is no folder to look in, so the game is left out of the ledger
      // altogether.
      if (game->id().empty()) continue;
      std::string why;
      const auto read = keysRead((data_ / "games" / game->id() / "journal.qmj").string(), &why);
      if (!read) {
        // An unread journal adds nothing to the audit; play() counts it as a failure instead, so
        // the run does not pass on keys nobody checked.
        ++*unread;
        say("%s", why.c_str());
        continue;
      }
      const Audit one = audit(game->keys(), *read);
      // Only the first five games with a fault are written out key by key; the sums below take in
      // all of them. Dropped keys alone do not make a game one of these.
      if ((one.lost || one.unseen || one.strays) && ++shown <= 5) tell(game->id(), game->keys(), *read);
      all.read += one.read;
      all.dropped += one.dropped;
      all.lost += one.lost;
      all.unseen += one.unseen;
      all.strays += one.strays;
    }
  }
  return all;
}

// CPU is the growth between the two snapshots, while memory and open files are those of the
// second. Three seconds of CPU in a window of 30 are 10% of a core, and 0.1% a game with 100
// games. More than 100% means more than one core was busy.
void Bench::costs(const Snapshot& from, const Snapshot& to, double seconds, int games) const {
  const double serverCpu = (to.server.cpu - from.server.cpu) / seconds * 100;
  const double gamesCpu = (to.childrenCpu - from.childrenCpu) / seconds * 100;
  const double perGame = games > 0 ? gamesCpu / games : 0;
  std::printf("server CPU          %.1f%% of a core (%.3f%% a game)\n", serverCpu, games ? serverCpu / games : 0.0);
  std::printf("games' CPU          %.1f%% of a core, %.3f%% a game (%ld programs running)\n", gamesCpu, perGame,
              to.children);
  // The peak is that of the server's whole life up to now, the making of the games included, and
  // not of the window alone.
  std::printf("server memory       %.1f MiB resident, %.1f MiB at most, %.1f KiB a game; %ld files open\n",
              static_cast<double>(to.server.rssKib) / 1024, static_cast<double>(to.server.peakRssKib) / 1024,
              games ? static_cast<double>(to.server.rssKib) / games : 0.0, to.server.files);
  if (to.children > 0) {
    // Resident memory counts a page once for every program that maps it. The proportional figure
    // splits shared pages among them, so it is the one to divide by the number of programs.
    std::printf("games' memory       %.1f MiB resident, %.1f MiB proportional (PSS), %.0f KiB PSS a program\n",
                static_cast<double>(to.childrenRssKib) / 1024, static_cast<double>(to.childrenPssKib) / 1024,
                static_cast<double>(to.childrenPssKib) / static_cast<double>(to.children));
  }
}

// Brings the games into play, measures a window, lets the last keys be answered, then stops
// everything and reports. The phase steers the bots through this: they type until the window
// closes and count their keys only within it. Returns 0 for a run without lost keys, failures or a
// bad end of the server.
int Bench::play() {
  run_.settings.replace = true;
  say("making %d games", o_.games);
  const auto making = Clock::now();
  const bool made = makeGames(o_.games, [this] { return static_cast<long>(run_.starting.load()); });
  if (!made || !waitFor([this] { return run_.inPlay.load() >= o_.games; }, 120)) {
    // A shortfall does not end the run: it goes on with the games there are, and the figures a
    // game are worked out from held. When makeGames() has given up, the further wait of 120
    // seconds is left out.
    say("only %d games came into play", run_.inPlay.load());
  }
  const double makingSeconds = std::chrono::duration<double>(Clock::now() - making).count();
  // The measures begin once every game is past its setup, every seat taken
  // (or at once, the setups and the joins in the window).
  if (!o_.withSetups && !waitFor([this] { return run_.seated.load() >= o_.games; }, 300)) {
    say("only %d games had every seat taken", run_.seated.load());
  }
  // The window.
  const int held = run_.inPlay.load();
  // The starting figures are read before the phase changes. The PSS of the games' programs is left
  // out here, as only the closing snapshot's is printed.
  const Snapshot from = snapshot(server_, false);
  // The bots are threads of this process, so this tells whether the bench itself was short of CPU.
  const ProcessCost selfFrom = costOf(getpid(), false);
  const DiskCount diskFrom = diskCount(data_.string());
  const auto start = Clock::now();
  run_.phase = Phase::Measuring;
  int least = held;
  int connections = 0;
  // Looks at the counters ten times a second, so a dip or a peak between two looks can be missed.
  for (auto next = start + std::chrono::seconds(10); Clock::now() - start < std::chrono::seconds(o_.seconds);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    least = std::min(least, run_.inPlay.load());
    connections = std::max(connections, run_.connections.load());
    if (Clock::now() > next) {
      // Counts on from the last mark and not from now, so the reports do not drift apart by the
      // length of each sleep.
      next += std::chrono::seconds(10);
      say("%d games in play, %d connections", run_.inPlay.load(), run_.connections.load());
    }
  }
  const int connectionsAtEnd = run_.connections.load();
  const int inPlayAtEnd = run_.inPlay.load();
  const Snapshot to = snapshot(server_, true);
  const ProcessCost selfTo = costOf(getpid(), false);
  const DiskCount diskTo = diskCount(data_.string());
  // The bots go on counting keys while the closing figures are read, up to the change of phase
  // below. The rates are therefore divided by the time that really passed and not by the --seconds
  // asked for.
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  run_.phase = Phase::Draining;
  // No new keys are typed from here on. A key needs at most the quiet time to be answered or given
  // up, and 2 seconds are added to it: 5 in all for the default of 3000 ms. The result is not
  // looked at, since the ledger lets a key still Pending go unread.
  waitFor([this] { return run_.outstanding.load() == 0; }, (o_.quiet + 2000) / 1000.0);

  run_.phase = Phase::Stopping;
  // The order matters: the server ends first, so that the journals are no longer being written,
  // then the lanes stop, so that their games can be read, and only then are the two compared.
  const int stopped = stopServer(server_, 20);
  stopLanes();
  long unread = 0;
  const Audit keys = ledger(&unread);
  Tally all = tally();
  // percentile() and the worst value taken with back() both rely on this order.
  std::sort(all.latencyMs.begin(), all.latencyMs.end());
  std::sort(all.joinMs.begin(), all.joinMs.end());

  const double keysPerSecond = static_cast<double>(all.keysSent) / seconds;
  const double p50 = percentile(all.latencyMs, 0.50);
  const double p99 = percentile(all.latencyMs, 0.99);
  const double worst = all.latencyMs.empty() ? 0 : all.latencyMs.back();
  // Four kinds of fault make up the one figure of the last line. Keys dropped at a hand-over are
  // not among them, as they are allowed.
  const long lost = keys.lost + keys.unseen + keys.strays + all.wrongSeat;

  std::printf("games in play       %d at the start, %d at least, %d at the end; %ld made, %ld over\n", held, least,
              inPlayAtEnd, all.gamesMade, all.gamesOver);
  std::printf("making them         %.1f s: %.0f games a second, each from its request to its title screen\n",
              makingSeconds, held / makingSeconds);
  std::printf("connections         %d players' WebSockets at most, %d at the end; %ld files open in the server\n",
              connections, connectionsAtEnd, to.server.files);
  std::printf("keys                %ld sent in %.1f s: %.1f a second; %ld answered, %ld changed nothing\n",
              all.keysSent, seconds, keysPerSecond, static_cast<long>(all.latencyMs.size()), all.keysQuiet);
  std::printf("frames to players   %.0f a second, %.1f KiB a second\n", static_cast<double>(all.framesIn) / seconds,
              static_cast<double>(all.bytesIn) / 1024 / seconds);
  std::printf("key to screen       p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, worst %.1f ms\n", p50,
              percentile(all.latencyMs, 0.90), p99, worst);
  if (!all.joinMs.empty()) {
    std::printf("join to screen      p50 %.1f ms, p99 %.1f ms, worst %.1f ms (%zu joins)\n",
                percentile(all.joinMs, 0.5), percentile(all.joinMs, 0.99), all.joinMs.back(), all.joinMs.size());
  }
  costs(from, to, seconds, held);
  std::printf("the bench itself    %.1f%% of a core\n", (selfTo.cpu - selfFrom.cpu) / seconds * 100);
  if (diskTo.known) {
    // Milliseconds of writing in each second, divided by 10, are a percentage: 3000 ms in a window
    // of 30 s are 100 a second, or 10%.
    std::printf(
        "the disk            %.0f writes, %.0f flushes, %.0f KiB a second; busy writing %.0f%% of the time "
        "(the whole device's)%s\n",
        static_cast<double>(diskTo.writes - diskFrom.writes) / seconds,
        static_cast<double>(diskTo.flushes - diskFrom.flushes) / seconds,
        static_cast<double>(diskTo.kibWritten - diskFrom.kibWritten) / seconds,
        static_cast<double>(diskTo.msWriting - diskFrom.msWriting) / seconds / 10,
        o_.noSync ? "; the keys NOT synced" : "");
  }
  std::printf(
      "ledger              %ld keys read by their games, %ld dropped at a hand-over; lost %ld, without "
      "their screen %ld, strays %ld; frames to the wrong seat %ld\n",
      keys.read, keys.dropped, keys.lost, keys.unseen, keys.strays, all.wrongSeat);
  // Told for information only; it adds neither to the lost keys nor to the failures, so it leaves
  // the exit status alone.
  if (all.seatsClosedByGame)
    std::printf("seats closed by their game (loaded with other players): %ld\n", all.seatsClosedByGame);
  // Starts from the unread journals, which have a line of their own below, so that they fail the
  // run as well.
  long failures = unread;
  for (const auto& [what, count] : all.failures) {
    std::printf("failed              %ld x %s\n", count, what.c_str());
    failures += count;
  }
  if (unread) std::printf("failed              %ld journals unread\n", unread);
  if (stopped != 0) std::printf("failed              the server ended with %d\n", stopped);
  std::printf("server_load: %d games, %.0f keys/s, p50 %.1f ms, p99 %.1f ms, worst %.1f ms, lost %ld\n", held,
              keysPerSecond, p50, p99, worst, lost);
  return lost == 0 && failures == 0 && stopped == 0 ? 0 : 1;
}

// Parked games should cost a server nothing but their files: the server is
// measured empty, then holding the games parked (its heap keeps what their
// making took at most), then started again on their folder, as after a
// restart, where only what it holds for each parked game counts.
int Bench::park() {
  // Must come before the first game is made: it is what the server started again is compared with.
  const ProcessCost empty = costOf(server_, false);
  run_.settings.replace = false;
  // A pace of 0 leaves no think time, half and one and a half of it being 0 too, so the setups are
  // typed as fast as the answers come.
  run_.settings.setupOnly = true;
  run_.settings.paceMs = 0;
  say("making %ld games and typing their setups", o_.parked);
  const bool made = makeGames(o_.parked, [this] {
    // A game stays in the making until its setup is typed and not just until its program is live:
    // 5 starting, 40 in play and 30 setups done leave 15 under way.
    return static_cast<long>(run_.starting.load()) + run_.inPlay.load() - run_.setupsDone.load();
  });
  if (!made || !waitFor([this] { return run_.setupsDone.load() >= o_.parked; }, 120)) {
    say("only %d setups were typed", run_.setupsDone.load());
  }
  say("waiting for the server to park them (%d s at most)", o_.parkWait);
  // The sign of a parked game is that its program has ended, so the server has parked them all
  // when it has no child process left.
  const bool parked = waitFor([this] { return childrenOf(server_).empty(); }, o_.parkWait);
  const Snapshot held = snapshot(server_, true);
  const long games = run_.setupsDone.load();
  // Divides by the setups really typed and not by the number asked for; with none it is 0, which
  // makes every figure a game 0 too.
  const double perGame = games ? 1.0 / static_cast<double>(games) : 0.0;
  // The first server is gone and reaped before the next one is started on the same data folder.
  const int stoppedFirst = stopServer(server_, 20);
  if (!launchServer("server-again.log")) return 1;
  // Read as soon as the server has said where it listens, before a bot joins a game again.
  const ProcessCost again = costOf(server_, false);
  const DiskUse disk = diskUse(data_ / "games");
  auto mib = [](long kib) { return static_cast<double>(kib) / 1024; };
  std::printf("games               %ld made, their setups typed and left\n", games);
  std::printf("programs running    %ld%s\n", held.children,
              parked ? "" : " (the server did not park every game in time)");
  std::printf("server, empty       %.1f MiB resident, %ld files open\n", mib(empty.rssKib), empty.files);
  std::printf("server, them parked %.1f MiB resident (%.1f MiB at most, while they were made), %ld files open\n",
              mib(held.server.rssKib), mib(held.server.peakRssKib), held.server.files);
  // Growth over the empty server, spread over the games: 20480 KiB against 10240 with 10000 games
  // is 1.024 KiB each. Small noise in the server's memory can make it negative.
  std::printf("started again       %.1f MiB resident, %ld files open: %.3f KiB a parked game more than empty\n",
              mib(again.rssKib), again.files, static_cast<double>(again.rssKib - empty.rssKib) * perGame);
  if (held.children > 0) {
    std::printf("games' memory       %.1f MiB proportional (PSS), %.0f KiB a program\n", mib(held.childrenPssKib),
                static_cast<double>(held.childrenPssKib) / static_cast<double>(held.children));
  }
  // Each file and each folder takes one inode, so their sum is the number of inodes.
  std::printf(
      "disk                %ld files and %ld folders, %.1f MiB of data, %.1f MiB of blocks: "
      "%.1f KiB of data, %.1f KiB of blocks and %.1f inodes a game\n",
      disk.files, disk.folders, static_cast<double>(disk.bytes) / 1048576,
      static_cast<double>(disk.allocated) / 1048576, static_cast<double>(disk.bytes) / 1024 * perGame,
      static_cast<double>(disk.allocated) / 1024 * perGame, static_cast<double>(disk.files + disk.folders) * perGame);

  // Some of them joined again, on the server started again: the time to
  // the whole screen, their journals replayed.
  run_.phase = Phase::Measuring;
  size_t all = 0;
  for (const auto& lane : run_.lanes) all += lane->games.size();
  // Spreads the joins over all the games: 1000 games and --wake 20 give a step of 50, so games 0,
  // 50 and on to 950. The inner max() prevents a division by zero with --wake 0, the outer one a
  // step of 0 when there are fewer games than joins.
  const size_t step = std::max<size_t>(1, all / static_cast<size_t>(std::max(1, o_.wake)));
  int woken = 0;
  size_t index = 0;
  for (const auto& lane : run_.lanes) {
    for (const auto& game : lane->games) {
      // index++ stands first so that it runs for every game. The second test is needed when the
      // step is rounded down: 30 games with --wake 20 give a step of 1, which would wake all 30.
      if (index++ % step != 0 || woken >= o_.wake) continue;
      ++woken;
      // Posted and not called, because a game's bots belong to the thread of their lane. The
      // handler's copy of the pointer keeps the game alive until it has run.
      boost::asio::post(lane->io, [game] { game->rejoin(); });
    }
  }
  // A join that has no screen within the 60 seconds is not fatal; the line below then shows fewer
  // join times than games woken.
  waitFor([&] { return run_.screensJoined.load() >= woken; }, 60);
  run_.phase = Phase::Stopping;
  const int stopped = stopServer(server_, 20);
  stopLanes();
  Tally t = tally();
  std::sort(t.joinMs.begin(), t.joinMs.end());
  std::printf("woken               %zu of %d: join to screen p50 %.1f ms, worst %.1f ms\n", t.joinMs.size(), woken,
              percentile(t.joinMs, 0.5), t.joinMs.empty() ? 0.0 : t.joinMs.back());
  long failures = 0;
  for (const auto& [what, count] : t.failures) {
    std::printf("failed              %ld x %s\n", count, what.c_str());
    failures += count;
  }
  // Both servers of the run are looked at; either one ending badly fails it.
  for (const int status : {stoppedFirst, stopped}) {
    if (status != 0) std::printf("failed              the server ended with %d\n", status);
  }
  std::printf(
      "server_load: %ld games parked, %ld programs running, server %.1f MiB (%.3f KiB a game), %ld files, "
      "disk %.1f KiB a game\n",
      games, held.children, mib(again.rssKib), static_cast<double>(again.rssKib - empty.rssKib) * perGame, again.files,
      static_cast<double>(disk.allocated) / 1024 * perGame);
  // Games still running when the wait ended fail the run too, since the memory and the files
  // measured were then not those of parked games alone.
  return failures == 0 && stoppedFirst == 0 && stopped == 0 && parked ? 0 : 1;
}

// The file limit is raised before the server starts, which needs the old value, and the settings
// are filled in before the lanes run, as the bots' threads read them without a lock. play() and
// park() stop the server and the lanes themselves.
int Bench::main() {
  fileLimit_ = raiseFileLimit();
  run_.settings.paceMs = o_.pace;
  run_.settings.quietMs = o_.quiet;
  run_.settings.seed = o_.seed;
  if (!startServer()) return 1;
  startLanes();
  const int status = o_.parked > 0 ? park() : play();
  // Only now may the folder go: the ledger has read the journals in it, and the servers that wrote
  // there have ended.
  if (o_.keep) {
    say("kept %s", base_.c_str());
  } else {
    // A folder that cannot be removed does not change the result of the run.
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // A bad command line ends with 2, which tells it from a run that went wrong, which ends with 1.
  if (!parse(argc, argv, &options)) return 2;
  // A write to a connection the server has closed then returns an error instead of ending the
  // bench. An ignored signal stays ignored through fork() and execv(), so the server starts with
  // it ignored as well.
  signal(SIGPIPE, SIG_IGN);
  return Bench(options).main();
}
