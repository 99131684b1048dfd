// What the disk under a folder did, from /proc/diskstats: the whole
// device's writes and flushes (every program's on the machine, not the
// server's alone), to tell what the journals' syncs cost the disk.
#pragma once

#include <string>

namespace qmx::load {

struct DiskCount {
  bool known = false;
  long long writes = 0;      // write requests completed
  long long kibWritten = 0;  // KiB written
  long long flushes = 0;     // flush requests completed (fdatasync, fsync)
  long long msWriting = 0;   // time spent writing and flushing, all requests added
};

// The device's counts now, for the folder `path` lies on.
DiskCount diskCount(const std::string& path);

}  // namespace qmx::load
