// quelmordanix-server: runs games for players who join them over the
// network (docs/PROTOCOL.md, docs/quelmordanix-server.6).
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pc/helpers.h"
#include "server/log.h"
#include "server/server.h"

namespace {

// A game holds some five descriptors (its program's socket, a WebSocket for
// each player, a request now and then): the limit of open files is raised
// as far as the system lets this process, and said when that is low.
void raiseFileLimit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return;
  if (files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  constexpr rlim_t kFilesWanted = 65536;
  if (files.rlim_cur < kFilesWanted) {
    qmx::server::logLine("at most " + std::to_string(files.rlim_cur) + " open files, some " +
                         std::to_string(files.rlim_cur / 5) +
                         " games in play (raise the hard limit: LimitNOFILE=, ulimit -Hn)");
  }
}

#ifndef QMX_WEB_FROM_PROGRAMS
#define QMX_WEB_FROM_PROGRAMS "../share/quelmordanix/web"
#endif

// The installed page's files, when they are there: installing the browser
// edition puts them under share/ (packaging/), beside the programs' folder.
std::string installedWeb() {
  const std::string folder = qmx::pc::programFolder();
  if (folder.empty()) return "";
  const std::string web = folder + QMX_WEB_FROM_PROGRAMS;
  return access((web + "/index.html").c_str(), R_OK) == 0 ? web : "";
}

int usageError(const std::string& why) {
  std::fprintf(stderr, "quelmordanix-server: %s\nTry 'quelmordanix-server --help' for more information.\n",
               why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  qmx::server::Options options = qmx::server::parseOptions(argc, argv);
  if (!options.error.empty()) return usageError(options.error);
  if (options.help) {
    std::fputs(qmx::server::kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("quelmordanix-server 1.0");
    return 0;
  }
  if (options.program.empty()) options.program = qmx::pc::helperPath("quelmordanix-remote");
  if (options.web.empty()) options.web = installedWeb();
  if (options.program.empty() || access(options.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "quelmordanix-server: no game program%s%s (give one with --game-program)\n",
                 options.program.empty() ? "" : " at ", options.program.c_str());
    return 1;
  }
  // The games' programs run in their own folders: every path made absolute.
  std::error_code error;
  options.program = std::filesystem::absolute(options.program, error).string();
  options.data = std::filesystem::absolute(options.data, error).lexically_normal().string();
  if (!options.web.empty()) options.web = std::filesystem::absolute(options.web, error).string();

  // A client gone away is an error on its socket, not a signal.
  signal(SIGPIPE, SIG_IGN);

  boost::asio::io_context io;
  auto server = std::make_shared<qmx::server::Server>(io, options);
  std::string why;
  if (!server->open(&why)) {
    std::fprintf(stderr, "quelmordanix-server: %s\n", why.c_str());
    return 1;
  }
  raiseFileLimit();
  // A few threads serve the players and the games, every connection and
  // every game on a strand of its own: a busy game, or a thread held up a
  // moment by the system, holds up no other game. A quarter of the cores:
  // the games' own processes need the rest, and every thread more costs
  // hand-overs between threads (bench/server_load).
  const unsigned threads = std::clamp(std::thread::hardware_concurrency() / 4, 1U, 4U);
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back([&io] { io.run(); });
  io.run();
  for (std::thread& thread : pool) thread.join();
  // What the handlers still hold goes with the io_context.
  server.reset();
  return 0;
}
