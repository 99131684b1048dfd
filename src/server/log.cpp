#include "server/log.h"

#include <unistd.h>

#include <ctime>
#include <string>

namespace qmx::server {

void logLine(std::string_view line) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
  // One write a line, so that lines from several threads never mix.
  std::string text = std::string(stamp) + "quelmordanix-server: ";
  text.append(line);
  text.push_back('\n');
  if (write(STDERR_FILENO, text.data(), text.size()) < 0) return;
}

}  // namespace qmx::server
