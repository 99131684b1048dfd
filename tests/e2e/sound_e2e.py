#!/usr/bin/env python3
"""The built game's sound in a real terminal. quelmordanix runs in a tmux
pane with SDL's disk audio driver, which writes what the device would have
played into a file at the device's pace.

  tones   under a fixed clock (libfaketime) a game is played with keys that
          sound the hand-over beep, the error buzz and the tones of events;
          after every step the pane must show the headless machine's screen
          for the same keys. The tones in the file, their frequencies and
          durations, must be those of the headless machine's tone log.
  choice  where the device is opened: on the player's own machine; over SSH
          only with --sound; never with --mute.

Usage: sound_e2e.py tones QUELMORDANIX QMX-SCRIPT
       sound_e2e.py choice QUELMORDANIX
Exit status 77: tmux, or for tones libfaketime, is not installed.
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
import audio_analysis  # noqa: E402
from tmux_e2e import CLOCK, SETUP, GamePane, expect_screen, faketime_library, headless_run, run  # noqa: E402
from tmuxpane import check  # noqa: E402

RAW = "speaker.raw"

# Ann sends a ship to Merak and 20 ships to Spica; the ship fights at Merak
# in game turn 2, Spica revolts in turn 4. Each human turn starts with the
# hand-over beep.
STEPS = [
    "{Enter}",                            # title -> fog-of-war question
    SETUP,                                # the settings -> name question
    "Ann{Enter}",                         # "Ann, press a key to go ahead ...": the beep
    "{Enter}",                            # the menu bar
    "{F5}",                               # no such command: the error buzz
    "r{Enter}",                           # Recon: source picked, target picker
    "{Down}{Left}{Left}{Left}{Enter}",    # ... a ship to Merak
    "a{Enter}2x0",                        # Attack: letters are dropped
    "{Enter}{Down}{Down}{Left}{Enter}",   # ... 20 ships to Spica
    "t",                                  # end of turn 1
    "{Enter}",                            # turn 2
    "t",                                  # the fight at Merak
    "{Enter}",
    "{Enter}",                            # turn 3
    "{Enter}",
    "t",                                  # turn 4
    "{Enter}",
    "t",                                  # Spica revolts
    "{Enter}",
    "{Enter}",
    "{Alt-X}y{Enter}",                    # quit
]


def test_tones(game, tool):
    headless_dir = tempfile.mkdtemp(prefix="qmx-e2e-headless-")
    pane = GamePane(LD_PRELOAD=faketime_library(), FAKETIME=CLOCK, FAKETIME_DONT_FAKE_MONOTONIC="1",
                    SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=RAW)
    try:
        screens, ending, log = headless_run(tool, headless_dir, STEPS)
        check(len(screens) == len(STEPS) and ending == "exit 0",
              "the headless game gives one screen per step and ends by Alt-X: %d screens, %r"
              % (len(screens), ending))
        wanted = audio_analysis.logged_tones("\n".join(log))
        frequencies = {round(tone.hz) for tone in wanted}
        check({1999, 100} <= frequencies and len(wanted) >= 4,
              "the script sounds the beep, the buzz and events", audio_analysis.describe(wanted))

        run = pane.start(game)
        expect_screen(pane, screens[0], "the title")
        for number, keys in enumerate(STEPS, start=1):
            pane.send(keys)
            if number < len(screens):
                expect_screen(pane, screens[number], "step %d %r" % (number, keys))
        pane.finish(run, 0, "Alt-X at the end of the game")

        heard = audio_analysis.tones(audio_analysis.read_raw(os.path.join(pane.dir, RAW)))
        problems = audio_analysis.compare(heard, wanted)
        check(not problems, "the tones played are those of the headless tone log",
              "\n".join(problems) + "\nheard:\n" + audio_analysis.describe(heard)
              + "\nwanted:\n" + audio_analysis.describe(wanted))
    finally:
        pane.close()
        shutil.rmtree(headless_dir, ignore_errors=True)


def test_choice(game):
    pane = GamePane(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=RAW)
    raw = os.path.join(pane.dir, RAW)
    ssh = "SSH_CONNECTION='192.0.2.1 50000 192.0.2.2 22' "
    cases = [
        ("", True, "on the player's own machine"),
        (ssh, False, "over SSH"),
        (ssh + "SSH_TTY=/dev/pts/9 ", False, "over SSH with a terminal"),
        ("SSH_CLIENT='192.0.2.1 50000 22' ", False, "over an old SSH"),
        (ssh + "%s --sound", True, "over SSH with --sound"),
        ("%s --mute", False, "with --mute"),
        ("%s --sound --mute", False, "with --sound, then --mute"),
    ]
    try:
        for setting, opened, what in cases:
            if os.path.exists(raw):
                os.remove(raw)
            command = setting % game if "%s" in setting else setting + game
            run = pane.start(command)
            pane.wait_for("Q U E L M O R D A N I X", what)
            pane.send("{Alt-X}")
            pane.wait_for("Are you sure?", what)
            pane.send("{Enter}")
            pane.finish(run, 0, what)
            check(os.path.exists(raw) == opened,
                  "%s: the audio device is %s" % (what, "opened" if opened else "left alone"))
    finally:
        pane.close()


if __name__ == "__main__":
    sys.exit(run(__doc__, {"tones": (test_tones, True), "choice": (test_choice, False)}, sys.argv))
