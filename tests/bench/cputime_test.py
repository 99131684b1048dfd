#!/usr/bin/env python3
"""The benchmarks' CPU figure of a process (bench/cputime.py) keeps the time
of a thread that has ended: a child burns CPU in a thread, and the figure
taken after the thread has ended is no smaller than the one taken while it
was still there. A sum over the threads alive would lose it, and a
difference across the thread's end would come out negative, as an audio
device's thread that ends when the device rests once made it.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
from cputime import process_cpu  # noqa: E402

CHILD = """
import sys, threading
def work():
    total = 0
    for i in range(3000000):
        total += i
    print("worked", flush=True)
    sys.stdin.readline()
thread = threading.Thread(target=work)
thread.start()
thread.join()
print("ended", flush=True)
sys.stdin.readline()
"""


def main():
    child = subprocess.Popen([sys.executable, "-c", CHILD], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "worked\n"
        while_there = process_cpu(child.pid)
        child.stdin.write("\n")
        child.stdin.flush()
        assert child.stdout.readline() == "ended\n"
        after_end = process_cpu(child.pid)
    finally:
        child.stdin.close()
        child.wait()
    if after_end < while_there:
        print("FAIL: the process's CPU went from %.3f s to %.3f s when its thread ended" % (while_there, after_end))
        return 1
    print("ok: %.3f s while the thread ran, %.3f s after it ended" % (while_there, after_end))
    return 0


if __name__ == "__main__":
    sys.exit(main())
