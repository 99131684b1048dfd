#!/usr/bin/env python3
"""Journals replayed in a real terminal and in the window. Every journal of
the corpus (tests/journal/corpus) is replayed by quelmordanix --replay-speed 0
in a tmux pane, and the end must be the headless machine's end for the same
journal (qmx-replay --screen):

  - a journal whose program ended (Quit, Alt-X, Ctrl-C) ends the program in
    the terminal with the same status and "keys, all screens the same";
  - a journal that ends while the program waits for a key leaves the pane
    showing the headless machine's screen, cell for cell; then the player
    takes over: his Alt-X brings the quit question, and Enter ends the game,
    "all screens the same" said on the restored terminal.

With --window, the journals whose program ended are replayed in the window
(under Xvfb) instead, where they must end the same way: the same status,
and every screen the one recorded in the terminal or by random play.

Usage: replay_e2e.py [--window] QUELMORDANIX QMX-REPLAY CORPUS-DIRECTORY
Exit status 77: tmux (for the window: xvfb-run, or the window itself) is
not installed.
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


def replay_in_window(game, tool, journal):
    """The replay's status, or None when this build has no window."""
    name = os.path.basename(journal)
    _, ending = headless_end(tool, journal)
    if not ending.startswith("exit "):
        return True
    run = subprocess.run(["xvfb-run", "-a", game, "--window", "--replay", journal, "--replay-speed", "0"],
                         capture_output=True, text=True, timeout=120, env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
    if "not available in this build" in run.stderr:
        return None
    check(run.returncode == int(ending.split()[1]), name + ": the window ends as recorded", run.stderr)
    check(SAME in run.stderr, name + ": the replay in the window says every screen was the same", run.stderr)
    return True


def main():
    window = sys.argv[1:2] == ["--window"]
    arguments = sys.argv[2:] if window else sys.argv[1:]
    if len(arguments) != 3:
        print(__doc__)
        return 2
    if not shutil.which("xvfb-run" if window else "tmux"):
        print("xvfb-run is not installed: skipped" if window else "tmux is not installed: skipped")
        return 77
    game, tool = os.path.abspath(arguments[0]), os.path.abspath(arguments[1])
    journals = sorted(glob.glob(os.path.join(os.path.abspath(arguments[2]), "*.qmj")))
    check(journals, "the corpus has journals")
    for journal in journals:
        if window:
            if replay_in_window(game, tool, journal) is None:
                print("this build has no window: skipped")
                return 77
            continue
        try:
            replay_in_terminal(game, tool, journal)
        except Stuck:
            pass
    return report()


if __name__ == "__main__":
    sys.exit(main())
