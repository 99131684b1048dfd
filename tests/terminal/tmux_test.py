#!/usr/bin/env python3
"""The terminal backend in a real terminal: qmx-termprobe runs in a detached
80 x 25 tmux pane, keys go in with send-keys, and the pane's text, colours and
cursor are read back. Every way out must leave the terminal modes as they were.

Usage: tmux_test.py PATH-TO-qmx-termprobe     (exit status 77: no tmux)
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PROBE = ""
failures = []


class Stuck(Exception):
    """The pane never showed what a step waits for: the rest of the scenario is moot."""


def check(condition, what, screen=""):
    if not condition:
        failures.append(what)
        print("FAIL: " + what + ("\n" + screen if screen else ""), flush=True)


class Pane:
    """A tmux server of our own with one 80 x 25 pane running sh."""

    count = 0

    def __init__(self, **env):
        Pane.count += 1
        self.socket = "qmx-termprobe-%d-%d" % (os.getpid(), Pane.count)
        self.dir = tempfile.mkdtemp(prefix="qmx-tmux-")
        self.runs = 0
        # No COMSPEC, as on any host but DOS: the shell comes from SHELL.
        settings = {"TERM": "tmux-256color", "LC_ALL": "C.UTF-8", "PS1": "$ ", "SHELL": "/bin/sh"}
        settings.update(env)
        command = "env -u COMSPEC " + " ".join("%s='%s'" % item for item in settings.items()) + " sh"
        self.tmux("new-session", "-d", "-s", "t", "-x", "80", "-y", "25", command)

    def tmux(self, *args):
        server_env = dict(os.environ, LC_ALL="C.UTF-8")
        result = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True, env=server_env)
        return result.stdout

    def close(self):
        self.tmux("kill-server")
        shutil.rmtree(self.dir, ignore_errors=True)

    def keys(self, *names):
        self.tmux("send-keys", "-t", "t", *names)

    def type(self, text):
        self.tmux("send-keys", "-t", "t", "-l", text)
        self.keys("Enter")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def cells(self):
        return parse_cells(self.tmux("capture-pane", "-p", "-e", "-t", "t"))

    def cursor(self):
        return self.tmux("display", "-p", "-t", "t", "#{cursor_flag} #{cursor_x} #{cursor_y}").strip()

    def bell(self):
        return self.tmux("display", "-p", "-t", "t", "#{window_bell_flag}").strip() == "1"

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "t", "-x", str(columns), "-y", str(rows))

    def wait_for(self, text, what, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if text in self.screen():
                return
            time.sleep(0.02)
        check(False, "%s: %r never appeared" % (what, text), self.screen())
        raise Stuck()

    def start_probe(self, redirect=""):
        """Runs the probe between two stty -g; returns the name of the run."""
        self.runs += 1
        run = "run%d" % self.runs
        self.type("stty -g > %s/%s.before; %s %s; echo %s-status=$?; stty -g > %s/%s.after"
                  % (self.dir, run, PROBE, redirect, run, self.dir, run))
        return run

    def finish(self, run, status, what):
        """Waits for the probe's end with this status; the modes must be back."""
        self.wait_for("%s-status=%d" % (run, status), what)
        after = os.path.join(self.dir, run + ".after")
        end = time.monotonic() + 5
        while time.monotonic() < end and not (os.path.exists(after) and os.path.getsize(after) > 0):
            time.sleep(0.02)
        with open(os.path.join(self.dir, run + ".before")) as f:
            before = f.read()
        with open(after) as f:
            check(f.read() == before, what + ": terminal modes changed")

    def probe_pid(self):
        words = self.screen().split()
        return int(words[words.index("pid") + 1])


def parse_cells(text):
    """The pane as rows of (character, style) from capture-pane -e output.
    The style is a dict of fg, bg, bold, underline, blink, reverse."""
    default = {"fg": None, "bg": None, "bold": False, "underline": False, "blink": False, "reverse": False}
    style = dict(default)
    rows = [[]]
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\x1b" and text[i + 1:i + 2] == "[":
            end = i + 2
            while end < len(text) and not ("@" <= text[end] <= "~"):
                end += 1
            if text[end:end + 1] == "m":
                params = [int(p) if p else 0 for p in text[i + 2:end].split(";")]
                apply_sgr(style, params, default)
            i = end + 1
            continue
        if c == "\n":
            rows.append([])
        else:
            rows[-1].append((c, dict(style)))
        i += 1
    return rows


def apply_sgr(style, params, default):
    k = 0
    while k < len(params):
        p = params[k]
        if p == 0:
            style.update(default)
        elif p in (1, 4, 5, 7):
            style[{1: "bold", 4: "underline", 5: "blink", 7: "reverse"}[p]] = True
        elif p in (22, 24, 25, 27):
            style[{22: "bold", 24: "underline", 25: "blink", 27: "reverse"}[p]] = False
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
    line = cells[row] if row < len(cells) else []
    return line[column] if column < len(line) else (" ", {})


ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def expected_colour(pc, colours):
    if pc == 6 and colours >= 256:
        return 130
    return ANSI[pc & 7] + (8 if pc >= 8 else 0)


GLYPHS_0_TO_31 = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def expected_character_row(row):
    codes = range(row * 32, row * 32 + 32)
    if row == 0:
        text = GLYPHS_0_TO_31
    else:
        text = "".join("⌂" if code == 0x7F else bytes([code]).decode("cp437") for code in codes)
    return ("%02X  " % (row * 32) + text).rstrip(" ")


def test_colour_terminal():
    pane = Pane()
    try:
        run = pane.start_probe()
        pane.wait_for("mode 3  colour", "colour terminal")
        screen = pane.screen().split("\n")
        for row in range(8):
            check(screen[2 + row].rstrip(" ") == expected_character_row(row),
                  "character row %02X shows %r" % (row * 32, screen[2 + row]))
        check(pane.cursor().startswith("0 "), "cursor hidden at start: " + pane.cursor())

        cells = pane.cells()
        for background in range(8):
            for foreground in range(16):
                c, style = cell(cells, 11 + background, 4 + 3 * foreground)
                want = (expected_colour(foreground, 256), expected_colour(background, 256))
                check((style.get("fg"), style.get("bg")) == want and c == ("%02X" % (background * 16 + foreground))[0],
                      "attribute %X%X shows %r %r, not colours %r" % (background, foreground, c, style, want))
        check(cell(cells, 19, 4)[1].get("blink") is True, "blink attribute blinks")

        keys = [("a", 0x1E61), ("Up", 0x4800), ("F1", 0x3B00), ("S-F1", 0x5400), ("C-Left", 0x7300),
                ("M-x", 0x2D00), ("KP+", 0x4E2B), ("KP-", 0x4A2D), ("Home", 0x4700), ("End", 0x4F00),
                ("PPage", 0x4900), ("NPage", 0x5100), ("IC", 0x5200), ("DC", 0x5300), ("BTab", 0x0F00),
                ("BSpace", 0x0E08), ("Tab", 0x0F09), ("Enter", 0x1C0D), ("é", 0x0082), ("F6", 0x4000),
                ("C-F10", 0x6700), ("M-F2", 0x6900), ("Escape", 0x011B), ("S-F12", None), ("b", 0x3062),
                ("F8", 0x4200)]
        count = 0
        for name, code in keys:
            pane.keys(name)
            if code is None:
                continue  # dropped: the next key gets the next number
            count += 1
            pane.wait_for("key #%d: %04X " % (count, code), "key " + name)
        check(not pane.bell(), "the speaker is silent by default")

        pane.keys("C-c")
        pane.keys("C-\\")
        pane.keys("c")
        count += 1
        pane.wait_for("key #%d: 2E63  ctrl-c 1  ctrl-break 1" % count, "Ctrl-C and Ctrl-\\ reach their vectors")

        pane.keys("F7")
        count += 1
        pane.wait_for("key #%d: 4100" % count, "F7")
        check(pane.cursor() == "1 0 21", "cursor shown at row 21: " + pane.cursor())

        pane.resize(60, 20)
        pane.wait_for("Please make it at least 80 x 25.", "too small a terminal")
        pane.resize(80, 25)
        pane.wait_for("qmx-termprobe  pid", "the page back after a resize")
        pane.keys("y")
        count += 1
        pane.wait_for("key #%d: 1579" % count, "the first key after the resize")

        pane.keys("F9")
        pane.wait_for("Type EXIT to return to the probe ...", "child program's banner")
        check(pane.screen().startswith("Type EXIT"), "banner at the top", pane.screen())
        pane.type("echo child-ran; exit 3")
        count += 1
        pane.wait_for("key #%d: 4300  ctrl-c 1  ctrl-break 1  child 3" % count, "the page back after the child")
        screen = pane.screen().split("\n")
        check(screen[2].rstrip(" ") == expected_character_row(0), "page repainted whole", pane.screen())

        pane.keys("Escape", "Escape")
        pane.finish(run, 0, "Esc Esc")
    finally:
        pane.close()


def test_ways_out():
    pane = Pane()
    try:
        run = pane.start_probe()
        pane.wait_for("qmx-termprobe  pid", "fatal error")
        pane.keys("F10")
        pane.finish(run, 1, "fatal error")
        check("ERROR: probe fatal" in pane.screen(), "fatal message readable", pane.screen())

        for signal_number, status in ((signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            run = pane.start_probe()
            pane.wait_for("qmx-termprobe  pid", signal_number.name)
            os.kill(pane.probe_pid(), signal_number)
            pane.finish(run, status, signal_number.name)

        run = pane.start_probe("< /dev/null")
        pane.finish(run, 1, "end of input")
    finally:
        pane.close()


def test_monochrome():
    pane = Pane(NO_COLOR="1", QMX_BELL="1")
    try:
        run = pane.start_probe()
        pane.wait_for("mode 7  mono", "NO_COLOR")
        cells = pane.cells()
        looks = {"BLINK": (4, "blink"), "UNDER": (10, "underline"), "REVERSE": (16, "reverse"),
                 "BRIGHT": (24, "bold")}
        for word, (column, style) in looks.items():
            c, got = cell(cells, 19, column)
            check(c == word[0] and got.get(style) is True, "%s shows %r %r" % (word, c, got))
            check(got.get("fg") is None and got.get("bg") is None, word + " has no colour")
        check(cell(cells, 19, 31)[0] == " ", "black on black shows nothing")
        pane.keys("F8")
        pane.wait_for("key #1: 4200", "error buzz")
        check(pane.bell(), "QMX_BELL=1: the error buzz rings the bell")
        pane.keys("Escape", "Escape")
        pane.finish(run, 0, "monochrome")
    finally:
        pane.close()


def test_eight_colours_without_utf8():
    pane = Pane(TERM="screen", LC_ALL="C")
    try:
        run = pane.start_probe()
        pane.wait_for("mode 3  colour", "eight colours")
        screen = pane.screen().split("\n")
        check(screen[6].startswith("80  CueaaaaceeeiiiAAEeEooouuyOUcLYPf"), "ASCII stand-ins", pane.screen())
        c, style = cell(pane.cells(), 11, 4 + 3 * 14)
        check(c == "0" and style.get("fg") == 3 and style.get("bold") is True,
              "yellow is bold brown: %r %r" % (c, style))
        pane.keys("Escape", "Escape")
        pane.finish(run, 0, "eight colours")
    finally:
        pane.close()


def main():
    global PROBE
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if not shutil.which("tmux"):
        print("tmux is not installed: skipped")
        return 77
    PROBE = os.path.abspath(sys.argv[1])
    for test in (test_colour_terminal, test_ways_out, test_monochrome, test_eight_colours_without_utf8):
        print("==", test.__name__, flush=True)
        try:
            test()
        except Stuck:
            pass
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
