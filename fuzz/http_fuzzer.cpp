// libFuzzer target: any bytes as one HTTP request to the game server, read
// and routed as the server does (server_path.h), its files looked up in a
// folder of the page's files made at the start, beside a file that must
// never be served. A route or a link the server must not give stops the
// run like a crash, with the reason on standard error.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "server_path.h"

namespace {

struct Site {
  std::filesystem::path top;  // removed at the end of the run
  std::string root;
  qmx::server::WebFiles web{""};

  ~Site() {
    std::error_code ignored;
    if (!top.empty()) std::filesystem::remove_all(top, ignored);
  }
};

const Site& site() {
  static const Site made = [] {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/qmx-http-fuzz-XXXXXX";
    const fs::path top = mkdtemp(pattern);
    fs::create_directories(top / "web" / "sub");
    for (const char* name : {"web/index.html", "web/sub/x.wasm", "web/.hidden", "secret.txt"}) {
      std::ofstream(top / name) << name;
    }
    fs::create_symlink(top / "secret.txt", top / "web" / "link.txt");
    fs::create_symlink(top, top / "web" / "up");
    Site s;
    s.top = top;
    s.root = fs::canonical(top / "web").string();
    s.web = qmx::server::WebFiles(s.root);
    return s;
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = qmx::fuzzing::takeRequest(data, size, site().web, site().root);
  if (!fault.empty()) {
    std::fprintf(stderr, "request fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
