// quelmordanix-server: runs games for players who join them over the
// network (docs/PROTOCOL.md, docs/quelmordanix-server.6).
#include <signal.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "pc/helpers.h"
#include "server/server.h"

namespace {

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
  io.run();
  // What the handlers still hold goes with the io_context.
  server.reset();
  return 0;
}
