/*
 * Text goes straight to its descriptor or collects in one string per stream until a flush sends
 * both out.
 */
#include "pc/heldstreams.h"

#include <unistd.h>

#include <cerrno>

namespace qmx::pc {

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    // Any other error, or a write that takes nothing, drops the rest without a report.
    if (wrote <= 0) return;
    done += static_cast<size_t>(wrote);
  }
}

void HeldStreams::write(int fd, const std::string& text, bool hold) {
  if (!hold) {
    writeAll(fd, text);
  } else {
    (fd == STDERR_FILENO ? errors_ : output_) += text;
  }
}

void HeldStreams::flush() {
  writeAll(STDOUT_FILENO, output_);
  output_.clear();
  writeAll(STDERR_FILENO, errors_);
  errors_.clear();
}

}  // namespace qmx::pc
