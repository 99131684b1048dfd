// Quelmordanix as one game of the game server: the server starts this
// program in the game's own folder, one process for each game, and speaks
// with it over the stream socket it names with --remote (pc/remote/). It
// carries no terminal and no SDL library.
//
//   quelmordanix-remote [--folder-files N --folder-bytes N] --remote FD --record JOURNAL [SAVED-GAME]
//   quelmordanix-remote --remote FD --replay OLD --replay-speed 0 --record NEW
#include <sys/socket.h>

#include <cstdio>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/program.h"
#include "pc/dosfile.h"
#include "pc/journal/session.h"
#include "pc/options.h"
#include "pc/remote/remote.h"

namespace {

int refuse(const std::string& why) {
  std::fprintf(stderr, "quelmordanix-remote: %s\nTry 'quelmordanix-remote --help' for more information.\n",
               why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const qmx::pc::HostOptions options = qmx::pc::parseOptions(argc, argv);
  if (!options.error.empty()) return refuse(options.error);
  if (options.help) {
    std::fputs(qmx::pc::kRemoteUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::puts("quelmordanix-remote 1.0");
    return 0;
  }
  if (options.remote < 0) return refuse("--remote FD is needed: the socket to the game server");
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(options.remote, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) {
    return refuse("--remote " + std::to_string(options.remote) + " is no stream socket");
  }
  auto journal = qmx::pc::journal::prepare({options.record, options.replay, options.replaySpeed});
  if (const std::string* problem = std::get_if<std::string>(&journal)) {
    std::fprintf(stderr, "quelmordanix-remote: %s\n", problem->c_str());
    return 1;
  }
  auto& prepared = std::get<qmx::pc::journal::Prepared>(journal);

  // A player far away reaches no file outside the game's folder, and fills
  // no more of the server's disk than the server allows.
  qmx::pc::confineToCurrentDirectory(true);
  qmx::pc::limitCurrentDirectory(options.folderFiles, options.folderBytes);
  qmx::pc::RemoteBackend* remote = qmx::pc::installRemote(options.remote, prepared.replay.has_value());
  // The journal is the game's memory: a key the game acts on is on the
  // disk first. The keys of a replay are on the disk already, in the
  // journal replayed.
  if (prepared.writer) prepared.writer->keepKeysOnDisk([remote] { return remote->live(); });
  const std::vector<std::string> gameArgs = qmx::pc::journal::start(std::move(prepared), options.gameArgs);
  std::vector<const char*> args;
  for (const std::string& arg : gameArgs) args.push_back(arg.c_str());
  args.push_back(nullptr);
  qmx::gameMain(static_cast<int>(args.size()) - 1, args.data());
}
