#!/usr/bin/env python3
"""Records the terminal-*.qmj journals of this folder again: the sessions
first played by hand, typed the same way into the real terminal (a tmux
pane under a fixed clock, a pause after every key as a player leaves one),
by quelmordanix --record. Run it after a deliberate change of what the
program shows or does, then replay the new journals (qmx-replay) and look at
their screens before committing them.

Usage: record_terminal.py QUELMORDANIX [DIRECTORY]   (default: this folder)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
from e2e.tmux_e2e import faketime_library  # noqa: E402

CLOCK = "2001-03-04 05:06:07"
PAUSE = 0.35


def keys(*names):
    return [("key", name) for name in names]


def many(name, count):
    return keys(*[name] * count)


BACK8 = many("BSpace", 8)

# Vera's default game: mistyped answers, every report, the quit question
# answered NO, one turn, Quit from the System menu.
SHORT = (keys("Enter") + many("Enter", 5) + BACK8 + keys(*"Vera", "Enter") + BACK8 + keys(*"Vera", "Enter")
         + keys("Enter", "i", "s", "Right", "Right", "Down", "Enter", "Enter", "i", "p", "i", "g", "i", "f", "i", "a")
         + keys("M-x", "n", "Enter", "t", "Enter", "s", "q", "Enter"))


def turns(count, per_turn):
    steps = []
    for _ in range(count):
        steps += keys(*per_turn)
    return steps


# Orlando against two computers: fog of war, 12 systems, 8 black holes, speed
# 3; combats, revolts, fleets lost in black holes, a save, the OS shell, the
# save loaded back, the quit question answered NO, and Ctrl-C.
LONG = (keys("Enter", "y", "Enter", "BSpace", "BSpace", "1", "2", "Enter", "BSpace", "8", "Enter", "BSpace", "3",
             "Enter", "Enter", "BSpace", "2", "Enter")
        + BACK8 + keys(*"Orlando", "Enter", "Enter", "i", "g", "i", "p")
        + keys("r", "Enter") + many("Left", 5) + keys("Enter")
        + keys("a", "Enter", "3", "0", "Enter", "Down", "Down", "Enter", "i", "f")
        + keys("a", "Enter", "2", "0", "Enter") + many("Up", 12) + many("Left", 10) + keys("Enter", "i", "f")
        + keys("t", "Enter", "i", "g", "t", "Enter", "Enter", "s", "s", "Enter", "Enter", "s", "o")
        + [("shell", "ls"), ("shell", "exit")]
        + keys("d", "Enter", "1", "0", "Enter", "Down", "Down", "Enter", "t", "Enter")
        + turns(6, ("Enter", "t")) + keys("Enter", "Enter", "i", "g", "b", "Down", "Down", "Enter")
        + keys("a", "Enter", "3", "0", "Enter") + many("Up", 3) + many("Left", 9) + keys("Enter")
        + keys("a", "Enter", "3", "0", "Enter", "Up") + many("Left", 8) + keys("Enter")
        + keys("a", "Enter", "3", "0", "Enter") + many("Up", 8) + many("Left", 13) + keys("Enter", "i", "f")
        + turns(7, ("t", "Enter", "Enter")) + keys("Enter", "i", "g")
        + keys("a", "Enter", "4", "0", "Enter") + many("Up", 13) + many("Right", 5) + keys("Enter")
        + keys("a", "Enter", "4", "0", "Enter") + many("Up", 10) + many("Right", 5) + keys("Enter")
        + keys("r", "Enter") + many("Up", 12) + keys("Enter", "i", "f")
        + turns(6, ("t", "Enter", "Enter")) + keys("Enter", "s", "l", "Enter", "Enter", "i", "f", "t", "Enter", "Enter")
        + keys("C-c", "M-x", "n", "Enter", "t"))

# The long game's save named on the command line, on a monochrome adapter.
MONO = keys("Enter", "i", "p", "t", "t", "Enter", "Enter", "i", "g", "M-x", "y", "Enter")

# Two humans; the session ends by SIGTERM in the middle of a turn: the game
# is saved as HANGUP.QMX, and the journal has no end mark.
KILLED = (keys("Enter", "y", "Enter", "BSpace", "6", "Enter", "Enter", "Enter", "BSpace", "2", "Enter", "BSpace", "0",
               "Enter", "Enter") + BACK8 + keys(*"Tess", "Enter", "Enter", "i", "d", "Enter", "t", "Enter", "i", "a", "t",
                                                 "Enter", "a", "Enter", "5", "Enter", "Right", "Right", "Down", "Enter",
                                                 "i", "f")
          + [("kill", signal.SIGTERM)])

SESSIONS = [
    ("terminal-short.qmj", "", SHORT),
    ("terminal-long.qmj", "", LONG),
    ("terminal-mono-loaded.qmj", "--mono QUELMORD", MONO),
    ("terminal-killed.qmj", "", KILLED),
]


def tmux(socket, *args):
    return subprocess.run(["tmux", "-L", socket, "-f", "/dev/null", *args], capture_output=True, text=True).stdout


def record(game, work, name, arguments, steps):
    socket = "qmx-corpus-%d-%s" % (os.getpid(), name)
    environment = {"TERM": "tmux-256color", "LC_ALL": "C.UTF-8", "PS1": "$ ", "SHELL": "/bin/sh", "COMSPEC": "/bin/sh",
                   "TZ": "UTC", "LD_PRELOAD": faketime_library(), "FAKETIME": CLOCK,
                   "FAKETIME_DONT_FAKE_MONOTONIC": "1", "SDL_AUDIODRIVER": "dummy"}
    command = "env " + " ".join("%s='%s'" % item for item in environment.items()) + " sh"
    tmux(socket, "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", work, command)
    try:
        time.sleep(0.5)
        tmux(socket, "send-keys", "-t", "t", "-l",
             "sh -c 'echo $$ > game.pid; exec \"$0\" \"$@\"' %s --record %s %s; echo recorded=$?" % (game, name, arguments))
        tmux(socket, "send-keys", "-t", "t", "Enter")
        time.sleep(1.0)
        for kind, what in steps:
            if kind == "key":
                tmux(socket, "send-keys", "-t", "t", what)
            elif kind == "shell":
                tmux(socket, "send-keys", "-t", "t", "-l", what)
                tmux(socket, "send-keys", "-t", "t", "Enter")
            else:
                with open(os.path.join(work, "game.pid")) as f:
                    os.kill(int(f.read()), what)
            time.sleep(PAUSE)
        end = time.monotonic() + 10
        while "recorded=" not in tmux(socket, "capture-pane", "-p", "-t", "t") and time.monotonic() < end:
            time.sleep(0.1)
    finally:
        tmux(socket, "kill-server")


def main():
    if len(sys.argv) not in (2, 3) or not faketime_library():
        print(__doc__)
        return 2
    game = os.path.abspath(sys.argv[1])
    target = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else os.path.dirname(os.path.abspath(__file__))
    work = tempfile.mkdtemp(prefix="qmx-corpus-")
    try:
        for name, arguments, steps in SESSIONS:
            record(game, work, name, arguments, steps)
            shutil.copy(os.path.join(work, name), os.path.join(target, name))
            print("recorded", name)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
