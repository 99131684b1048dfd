#include "server/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace qmx::server {

namespace {

// The log's descriptor stays the same number while it lives: reopening
// puts the new file in its place (dup2), so that a line being written
// goes whole to the one or the other.
std::atomic<int> logFd{STDERR_FILENO};
std::mutex fileMutex;
std::string filePath;

int openFile(const std::string& path, std::string* why) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) *why = "cannot open the log " + path + ": " + std::strerror(errno);
  return fd;
}

}  // namespace

void logLine(std::string_view line) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  // One write a line, so that lines from several threads never mix.
  std::string text = std::string(stamp) + "quelmordanix-server: ";
  text.append(line);
  text.push_back('\n');
  if (write(logFd, text.data(), text.size()) < 0) return;
}

bool logTo(const std::string& path, std::string* why) {
  std::lock_guard lock(fileMutex);
  const int fd = openFile(path, why);
  if (fd < 0) return false;
  filePath = path;
  if (logFd == STDERR_FILENO) {
    logFd = fd;
  } else {
    dup3(fd, logFd, O_CLOEXEC);
    close(fd);
  }
  return true;
}

bool reopenLog(std::string* why) {
  std::lock_guard lock(fileMutex);
  if (filePath.empty()) return true;
  const int fd = openFile(filePath, why);
  if (fd < 0) return false;
  const bool moved = dup3(fd, logFd, O_CLOEXEC) >= 0;
  if (!moved) *why = std::string("cannot reopen the log: ") + std::strerror(errno);
  close(fd);
  return moved;
}

}  // namespace qmx::server
