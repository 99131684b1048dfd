"""The CPU time of another process, for the benchmarks' "per cent of a core"
figures: every thread it ever ran counted, those that have ended too (an
audio device's thread ends when the device rests, and its time must not drop
out of a difference taken across its end).
"""
import os
import time

# The kernel's CPU clock of a whole process (clock_getcpuclockid): the
# process's own total, to the nanosecond, ended threads included.
CPUCLOCK_SCHED = 2


def process_cpu(pid):
    """CPU seconds the process has used so far, all its threads together."""
    try:
        return time.clock_gettime(((~pid) << 3) | CPUCLOCK_SCHED)
    except OSError:
        pass
    # Where the clock is not offered: the process's own user and system
    # time, which counts ended threads too, in clock ticks.
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
