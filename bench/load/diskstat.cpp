#include "diskstat.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace qmx::load {

DiskCount diskCount(const std::string& path) {
  DiskCount count;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return count;
  std::ifstream in("/proc/diskstats");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::vector<long long> f;
    unsigned major = 0;
    unsigned minor = 0;
    std::string name;
    words >> major >> minor >> name;
    if (major != ::major(info.st_dev) || minor != ::minor(info.st_dev)) continue;
    for (long long v; words >> v;) f.push_back(v);
    // After the name: reads (4 fields), writes completed, merged, sectors,
    // ms; in progress, ms doing I/O, weighted ms; discards (4); flushes, ms.
    if (f.size() < 8) return count;
    count.known = true;
    count.writes = f[4];
    count.kibWritten = f[6] / 2;
    count.msWriting = f[7];
    if (f.size() >= 17) {
      count.flushes = f[15];
      count.msWriting += f[16];
    }
    return count;
  }
  return count;
}

}  // namespace qmx::load
