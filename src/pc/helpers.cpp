/*
 * Finds helper files relative to the running program's own location and can replace the process
 * with the window edition.
 */
#include "pc/helpers.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace qmx::pc {

namespace {

// The installed helpers' folder from the installed programs' folder.
#ifndef QMX_HELPERS_FROM_PROGRAMS
#define QMX_HELPERS_FROM_PROGRAMS "../libexec/quelmordanix"
#endif

}  // namespace

std::string programFolder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string program(path, static_cast<size_t>(length));
  // "/opt/bin/game" gives "/opt/bin/"; the slash stays because helperPath appends names directly.
  return program.substr(0, program.rfind('/') + 1);
}

std::string helperPath(const char* name) {
  const std::string folder = programFolder();
  if (folder.empty()) return "";
  for (const std::string& candidate : {folder + name, folder + QMX_HELPERS_FROM_PROGRAMS + "/" + name}) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return "";
}

void startWindowEdition(char** argv) {
  const std::string window = helperPath("quelmordanix-window");
  if (window.empty()) {
    std::fputs("quelmordanix: the window edition (quelmordanix-window) is not installed\n", stderr);
    return;
  }
  char* const own = argv[0];
  argv[0] = const_cast<char*>(window.c_str());
  execv(window.c_str(), argv);
  // Reached only when execv failed. The caller gets its own argv[0] back, since the pointer into
  // window would dangle once this function returns.
  argv[0] = own;
  std::fprintf(stderr, "quelmordanix: cannot start %s: %s\n", window.c_str(), std::strerror(errno));
}

}  // namespace qmx::pc
