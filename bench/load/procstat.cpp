/*
 * Turns the text files under /proc into figures for one process and for the children of a server.
 * costOf() takes CPU times from the stat fields, memory from named lines and the count of open
 * files from the fd folder. snapshot() adds up costOf() for what childrenOf() finds. The files are
 * read one after another, not at one instant, and one that cannot be opened counts as zero or as
 * no fields.
 */
#include "procstat.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qmx::load {

namespace {

std::string proc(pid_t pid, const char* file) { return "/proc/" + std::to_string(pid) + "/" + file; }

// The fields of /proc/PID/stat after the program's name, which may hold
// blanks and parentheses itself.
std::vector<std::string> statFields(pid_t pid) {
  std::ifstream in(proc(pid, "stat"));
  std::string line;
  std::getline(in, line);
  // The last parenthesis ends the name, whatever the name holds: "12 (a) b) S 1" leaves "S" as
  // field 0 and the parent, 1, as field 1.
  const size_t close = line.rfind(')');
  std::vector<std::string> fields;
  if (close == std::string::npos) return fields;
  std::istringstream rest(line.substr(close + 1));
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

// "Name:   123 kB" lines of /proc/PID/status and smaps_rollup.
long kibField(const std::string& path, const char* name) {
  std::ifstream in(path);
  const std::string wanted = std::string(name) + ":";
  for (std::string line; std::getline(in, line);) {
    // The colon belongs to the match, so that "Pss" does not take a line such as "Pss_Dirty:".
    // atol() skips the blanks and stops before "kB".
    if (line.compare(0, wanted.size(), wanted) == 0) return std::atol(line.c_str() + wanted.size());
  }
  return 0;
}

}  // namespace

ProcessCost costOf(pid_t pid, bool withPss) {
  ProcessCost cost;
  const std::vector<std::string> f = statFields(pid);
  // After the name: state is field 0, utime 11, stime 12, cutime 13, cstime 14.
  if (f.size() < 15) return cost;
  // The times are in clock ticks: at 100 a second, a utime of 250 and an stime of 50 make 3
  // seconds.
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  cost.cpu = (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / tick;
  cost.childrenCpu = (std::atof(f[13].c_str()) + std::atof(f[14].c_str())) / tick;
  cost.rssKib = kibField(proc(pid, "status"), "VmRSS");
  cost.peakRssKib = kibField(proc(pid, "status"), "VmHWM");
  if (withPss) cost.pssKib = kibField(proc(pid, "smaps_rollup"), "Pss");
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(proc(pid, "fd"), error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++cost.files;
  }
  return cost;
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
    const std::vector<std::string> f = statFields(pid);
    if (f.size() > 1 && std::atol(f[1].c_str()) == parent) children.push_back(pid);
  }
  return children;
}

Snapshot snapshot(pid_t server, bool withPss) {
  Snapshot shot;
  shot.server = costOf(server, true);
  // A child that ends and is waited for moves from the sum below into this figure.
  shot.childrenCpu = shot.server.childrenCpu;
  for (pid_t child : childrenOf(server)) {
    const ProcessCost cost = costOf(child, withPss);
    ++shot.children;
    shot.childrenCpu += cost.cpu;
    shot.childrenRssKib += cost.rssKib;
    shot.childrenPssKib += cost.pssKib;
  }
  return shot;
}

}  // namespace qmx::load
