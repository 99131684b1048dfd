// What a process costs, from /proc: its CPU time (every thread it ran,
// those that ended too, and the children it has waited for), its memory,
// its open files; and the same for the processes it started, so that the
// games' programs are counted whether they are running or have ended.
#pragma once

#include <sys/types.h>

#include <vector>

namespace qmx::load {

struct ProcessCost {
  double cpu = 0;          // seconds, its own threads
  double childrenCpu = 0;  // seconds, of the children it waited for
  long rssKib = 0;
  long peakRssKib = 0;  // VmHWM
  long pssKib = 0;      // its share of pages that others map too
  long files = 0;       // open file descriptors
};

// Nothing (all zero) for a process that is gone.
ProcessCost costOf(pid_t pid, bool withPss);

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent);

// A server and its children at one moment.
struct Snapshot {
  ProcessCost server;
  long children = 0;
  double childrenCpu = 0;  // running children's own, plus those the server waited for
  long childrenRssKib = 0;
  long childrenPssKib = 0;
};

Snapshot snapshot(pid_t server, bool withPss);

}  // namespace qmx::load
