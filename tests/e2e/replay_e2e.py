#!/usr/bin/env python3
"""Journals replayed in a real terminal. Every journal of the corpus
(tests/journal/corpus) is replayed by quelmordanix --replay-speed 0 in a tmux
pane, and the end must be the headless machine's end for the same journal
(qmx-replay --screen):

  - a journal whose program ended (Quit, Alt-X, Ctrl-C) ends the program in
    the terminal with the same status and "keys, all screens the same";
  - a journal that ends while the program waits for a key leaves the pane
    showing the headless machine's screen, cell for cell; then the player
    takes over: his Alt-X brings the quit question, and Enter ends the game,
    "all screens the same" said on the restored terminal.

Usage: replay_e2e.py QUELMORDANIX QMX-REPLAY CORPUS-DIRECTORY
Exit status 77: tmux is not installed.
"""
import glob
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
from tmux_e2e import GamePane, Screen, expect_screen  # noqa: E402
from tmuxpane import Stuck, check, report  # noqa: E402

SAME = "keys, all screens the same"


def headless_end(tool, journal):
    """The screen at the end of the headless replay, and "exit STATUS" or "waits"."""
    out = subprocess.run([tool, "--screen", journal], capture_output=True, text=True)
    lines = out.stdout.split("\n")
    check(out.returncode == 0 and SAME in lines[0], "%s replays headlessly" % journal, out.stdout[:2000])
    start = lines.index("screen 0")
    return Screen(lines[start:start + 52]), lines[start + 52]


def joined(pane):
    """The pane's text with the lines that wrap joined again."""
    return "".join(pane.text().split("\n"))


def replay_in_terminal(game, tool, journal):
    name = os.path.basename(journal)
    screen, ending = headless_end(tool, journal)
    pane = GamePane()
    try:
        run = pane.start("%s --replay %s --replay-speed 0" % (game, journal))
        if ending.startswith("exit "):
            pane.finish(run, int(ending.split()[1]), name + ": the program ends as recorded")
            check(SAME in joined(pane), name + ": the replay says every screen was the same", pane.text())
            return
        expect_screen(pane, screen, name + ": the screen at the end of the journal")
        pane.send("{Alt-X}")
        pane.wait_for("Are you sure?", name + ": the player's Alt-X")
        pane.send("{Enter}")
        pane.finish(run, 0, name + ": the game the player took over ends by Alt-X")
        check(SAME in joined(pane), name + ": the replay says every screen was the same", pane.text())
    finally:
        pane.close()


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    if not shutil.which("tmux"):
        print("tmux is not installed: skipped")
        return 77
    game, tool = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    journals = sorted(glob.glob(os.path.join(os.path.abspath(sys.argv[3]), "*.qmj")))
    check(journals, "the corpus has journals")
    for journal in journals:
        try:
            replay_in_terminal(game, tool, journal)
        except Stuck:
            pass
    return report()


if __name__ == "__main__":
    sys.exit(main())
