"""A program in a real terminal: a detached 80 x 25 pane of a tmux server of
our own, keys in with send-keys, text, colours and cursor back from
capture-pane. Shared by the terminal backend's probe script and the game's
end-to-end script.
"""
import collections
import os
import re
import shutil
import subprocess
import tempfile
import time

failures = []


class Stuck(Exception):
    """The pane never showed what a step waits for: the rest of the scenario is moot."""


def check(condition, what, detail=""):
    if not condition:
        failures.append(what)
        print("FAIL: " + what + ("\n" + detail if detail else ""), flush=True)
    return condition


def report():
    """Prints the count of failures; returns the exit status."""
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


Style = collections.namedtuple("Style", "fg bg blink bold underline reverse")
DEFAULT = Style(None, None, False, False, False, False)

# SGR flag numbers, and the numbers that switch them off.
FLAG_ON = {1: "bold", 4: "underline", 5: "blink", 7: "reverse"}
FLAG_OFF = {22: "bold", 24: "underline", 25: "blink", 27: "reverse"}


def parse_cells(text):
    """capture-pane -e output as rows of (character, Style)."""
    style, current = {}, DEFAULT
    rows = [[]]
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\x1b" and text[i + 1:i + 2] == "[":
            end = i + 2
            while end < len(text) and not ("@" <= text[end] <= "~"):
                end += 1
            if text[end:end + 1] == "m":
                apply_sgr(style, [int(p) if p else 0 for p in re.split("[;:]", text[i + 2:end])])
                current = DEFAULT._replace(**style)
            i = end + 1
            continue
        if c == "\n":
            rows.append([])
        else:
            rows[-1].append((c, current))
        i += 1
    return rows


def apply_sgr(style, params):
    """Changes style (the fields that differ from DEFAULT) by one SGR sequence."""
    k = 0
    while k < len(params):
        p = params[k]
        if p == 0:
            style.clear()
        elif p in FLAG_ON:
            style[FLAG_ON[p]] = True
        elif p in FLAG_OFF:
            style[FLAG_OFF[p]] = False
        elif 30 <= p <= 37 or 90 <= p <= 97:
            style["fg"] = p - 30 if p < 90 else p - 90 + 8
        elif 40 <= p <= 47 or 100 <= p <= 107:
            style["bg"] = p - 40 if p < 100 else p - 100 + 8
        elif p in (38, 48) and k + 2 < len(params) and params[k + 1] == 5:
            style["fg" if p == 38 else "bg"] = params[k + 2]
            k += 2
        elif p == 39:
            style["fg"] = None
        elif p == 49:
            style["bg"] = None
        k += 1


def cell(cells, row, column):
    """The cell at row, column; a blank of the terminal's own colours past the text."""
    line = cells[row] if row < len(cells) else []
    return line[column] if column < len(line) else (" ", DEFAULT)


ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def host_colour(pc):
    """What a 256-colour terminal shows for a PC colour; brown is colour 130."""
    return 130 if pc == 6 else ANSI[pc & 7] + (8 if pc >= 8 else 0)


class Pane:
    """A tmux server of our own with one 80 x 25 pane running sh in a temp dir.

    name tells the servers and temp dirs of one script from another's, settings
    is the pane's environment beyond the terminal's, unset the variables taken
    away from it. timeout bounds every wait for the screen, modes_timeout the
    wait for the terminal modes written after a run."""

    count = 0
    timeout = 10.0
    modes_timeout = 5.0

    def __init__(self, name, settings, unset=()):
        Pane.count += 1
        self.socket = "%s-%d-%d" % (name, os.getpid(), Pane.count)
        self.dir = tempfile.mkdtemp(prefix=name + "-")
        self.runs = 0
        settings = dict({"TERM": "tmux-256color", "LC_ALL": "C.UTF-8", "PS1": "$ ", "SHELL": "/bin/sh"},
                        **settings)
        command = ("env " + "".join("-u %s " % variable for variable in unset)
                   + " ".join("%s='%s'" % item for item in settings.items()) + " sh")
        self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", self.dir, command)

    def tmux(self, *args):
        server_env = dict(os.environ, LC_ALL="C.UTF-8")
        return subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                              capture_output=True, text=True, env=server_env).stdout

    def close(self):
        self.tmux("kill-server")
        shutil.rmtree(self.dir, ignore_errors=True)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "t", *names)

    def type(self, text):
        self.keys("-l", text)
        self.keys("Enter")

    def text(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def cells(self):
        return parse_cells(self.tmux("capture-pane", "-p", "-e", "-N", "-t", "t"))

    def cursor(self):
        """(shown, row, column)"""
        flag, x, y = self.tmux("display", "-p", "-t", "t", "#{cursor_flag} #{cursor_x} #{cursor_y}").split()
        return flag == "1", int(y), int(x)

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "t", "-x", str(columns), "-y", str(rows))

    def wait_for(self, text, what):
        end = time.monotonic() + self.timeout
        while time.monotonic() < end:
            if text in self.text():
                return
            time.sleep(0.02)
        check(False, "%s: %r never appeared" % (what, text), self.text())
        raise Stuck()

    def start(self, command):
        """Runs the command between two stty -g; returns the name of the run."""
        self.runs += 1
        run = "run%d" % self.runs
        self.type("stty -g > %s.before; %s; echo %s-status=$?; stty -g > %s.after" % (run, command, run, run))
        return run

    def finish(self, run, status, what):
        """Waits for the end of the run with this status; the terminal modes must be back."""
        self.wait_for("%s-status=%d" % (run, status), what)
        after = os.path.join(self.dir, run + ".after")
        end = time.monotonic() + self.modes_timeout
        while time.monotonic() < end and not (os.path.exists(after) and os.path.getsize(after) > 0):
            time.sleep(0.02)
        with open(os.path.join(self.dir, run + ".before")) as f:
            before = f.read()
        with open(after) as f:
            check(f.read() == before, what + ": terminal modes changed")
