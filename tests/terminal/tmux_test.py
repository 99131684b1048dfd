#!/usr/bin/env python3
"""The terminal backend in a real terminal: qmx-termprobe runs in a detached
80 x 25 tmux pane, keys go in with send-keys, and the pane's text, colours and
cursor are read back. Every way out must leave the terminal modes as they were.

Usage: tmux_test.py PATH-TO-qmx-termprobe     (exit status 77: no tmux)
"""
import os
import shutil
import signal
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tmuxpane import Pane, Stuck, cell, check, host_colour, report  # noqa: E402

PROBE = ""


class ProbePane(Pane):
    """A pane with no COMSPEC, as on any host but DOS: the shell comes from SHELL."""

    def __init__(self, **env):
        super().__init__("qmx-termprobe", env, unset=("COMSPEC",))

    def bell(self):
        return self.tmux("display", "-p", "-t", "t", "#{window_bell_flag}").strip() == "1"

    def probe_pid(self):
        words = self.text().split()
        return int(words[words.index("pid") + 1])


GLYPHS_0_TO_31 = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def expected_character_row(row):
    codes = range(row * 32, row * 32 + 32)
    if row == 0:
        text = GLYPHS_0_TO_31
    else:
        text = "".join("⌂" if code == 0x7F else bytes([code]).decode("cp437") for code in codes)
    return ("%02X  " % (row * 32) + text).rstrip(" ")


def test_colour_terminal():
    pane = ProbePane()
    try:
        run = pane.start(PROBE)
        pane.wait_for("mode 3  colour", "colour terminal")
        screen = pane.text().split("\n")
        for row in range(8):
            check(screen[2 + row].rstrip(" ") == expected_character_row(row),
                  "character row %02X shows %r" % (row * 32, screen[2 + row]))
        check(not pane.cursor()[0], "cursor hidden at start: %r" % (pane.cursor(),))

        cells = pane.cells()
        for background in range(8):
            for foreground in range(16):
                c, style = cell(cells, 11 + background, 4 + 3 * foreground)
                want = (host_colour(foreground), host_colour(background))
                check((style.fg, style.bg) == want and c == ("%02X" % (background * 16 + foreground))[0],
                      "attribute %X%X shows %r %r, not colours %r" % (background, foreground, c, style, want))
        check(cell(cells, 19, 4)[1].blink is True, "blink attribute blinks")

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
        check(pane.cursor() == (True, 21, 0), "cursor shown at row 21: %r" % (pane.cursor(),))

        pane.resize(60, 20)
        pane.wait_for("Please make it at least 80 x 25.", "too small a terminal")
        pane.resize(80, 25)
        pane.wait_for("qmx-termprobe  pid", "the page back after a resize")
        pane.keys("y")
        count += 1
        pane.wait_for("key #%d: 1579" % count, "the first key after the resize")

        pane.keys("F9")
        pane.wait_for("Type EXIT to return to the probe ...", "child program's banner")
        check(pane.text().startswith("Type EXIT"), "banner at the top", pane.text())
        pane.type("echo child-ran; exit 3")
        count += 1
        pane.wait_for("key #%d: 4300  ctrl-c 1  ctrl-break 1  child 3" % count, "the page back after the child")
        screen = pane.text().split("\n")
        check(screen[2].rstrip(" ") == expected_character_row(0), "page repainted whole", pane.text())

        pane.keys("Escape", "Escape")
        pane.finish(run, 0, "Esc Esc")
    finally:
        pane.close()


def test_ways_out():
    pane = ProbePane()
    try:
        run = pane.start(PROBE)
        pane.wait_for("qmx-termprobe  pid", "fatal error")
        pane.keys("F10")
        pane.finish(run, 1, "fatal error")
        check("ERROR: probe fatal" in pane.text(), "fatal message readable", pane.text())

        for signal_number, status in ((signal.SIGTERM, 143), (signal.SIGHUP, 129)):
            run = pane.start(PROBE)
            pane.wait_for("qmx-termprobe  pid", signal_number.name)
            os.kill(pane.probe_pid(), signal_number)
            pane.finish(run, status, signal_number.name)

        run = pane.start(PROBE + " < /dev/null")
        pane.finish(run, 1, "end of input")
    finally:
        pane.close()


def test_monochrome():
    pane = ProbePane(NO_COLOR="1", QMX_BELL="1")
    try:
        run = pane.start(PROBE)
        pane.wait_for("mode 7  mono", "NO_COLOR")
        cells = pane.cells()
        looks = {"BLINK": (4, "blink"), "UNDER": (10, "underline"), "REVERSE": (16, "reverse"),
                 "BRIGHT": (24, "bold")}
        for word, (column, style) in looks.items():
            c, got = cell(cells, 19, column)
            check(c == word[0] and getattr(got, style) is True, "%s shows %r %r" % (word, c, got))
            check(got.fg is None and got.bg is None, word + " has no colour")
        check(cell(cells, 19, 31)[0] == " ", "black on black shows nothing")
        pane.keys("F8")
        pane.wait_for("key #1: 4200", "error buzz")
        check(pane.bell(), "QMX_BELL=1: the error buzz rings the bell")
        pane.keys("Escape", "Escape")
        pane.finish(run, 0, "monochrome")
    finally:
        pane.close()


def test_eight_colours_without_utf8():
    pane = ProbePane(TERM="screen", LC_ALL="C")
    try:
        run = pane.start(PROBE)
        pane.wait_for("mode 3  colour", "eight colours")
        screen = pane.text().split("\n")
        check(screen[6].startswith("80  CueaaaaceeeiiiAAEeEooouuyOUcLYPf"), "ASCII stand-ins", pane.text())
        c, style = cell(pane.cells(), 11, 4 + 3 * 14)
        check(c == "0" and style.fg == 3 and style.bold is True,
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
    return report()


if __name__ == "__main__":
    sys.exit(main())
