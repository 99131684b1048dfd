"""What the kernel tells of another process, for the benchmarks' memory
figures: a line of its status, and the processes it started.
"""
import os


def memory_kib(pid, field="VmRSS"):
    """A memory figure of /proc/PID/status in KiB: VmRSS (resident now) or
    VmHWM (its high point); 0 where the process is gone."""
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    """The processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except OSError:
                pass
    return found


def print_table(rows):
    """The benchmarks' figures as a table: (figure, value, target) rows."""
    width = max(len(row[0]) for row in rows)
    value_width = max(len(row[1]) for row in rows)
    print("%-*s  %-*s  %s" % (width, "figure", value_width, "value", "target"))
    for name, value, target in rows:
        print("%-*s  %-*s  %s" % (width, name, value_width, value, target))
