#!/usr/bin/env python3
"""The built game in a real terminal. quelmordanix runs in a detached 80 x 25
tmux pane of a tmux server of our own, keys go in with send-keys, and the
pane is read back with capture-pane.

  play   under a fixed clock (libfaketime) a whole scripted game is played
         and recorded (--record); after every step the pane's text, colours
         and cursor must be those that qmx-script (the headless machine)
         shows after the same keys, cell for cell. The saved games of both
         must be the same bytes, and the journal must replay with every
         screen the same, headless (qmx-replay) and in the terminal.
  exits  every way out (Quit, Alt-X, a fatal error, SIGTERM, SIGHUP) leaves
         the terminal modes as they were (stty -g) and the screen readable;
         --mono shows a monochrome adapter on a colour terminal.
  recording  a disk that fills up while the session is recorded (the
         limit on a file's size stands for it) is told at once on the bottom
         row, until the next key, and the game goes on; the journal replays
         up to where it stopped.
  hangup under the fixed clock, SIGTERM and SIGHUP at the menu, SIGHUP
         during the OS shell and during a replay, and the terminal itself
         going away (its tmux server killed) leave
         HANGUP.QMX, the same bytes as the Save command of qmx-script after
         the same keys, and say so once the terminal is restored; the file
         then loads.

Usage: tmux_e2e.py play QUELMORDANIX QMX-SCRIPT QMX-REPLAY
       tmux_e2e.py exits QUELMORDANIX
       tmux_e2e.py recording QUELMORDANIX
       tmux_e2e.py hangup QUELMORDANIX QMX-SCRIPT
Exit status 77: tmux, or for play and hangup libfaketime, is not installed.
"""
import calendar
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from tmuxpane import DEFAULT, Pane, Stuck, cell, check, host_colour, report  # noqa: E402

CLOCK = "2001-01-01 00:00:00"
EPOCH = calendar.timegm(time.strptime(CLOCK, "%Y-%m-%d %H:%M:%S"))
TIMEOUT = 20.0

SETUP = "y{Enter}12{Enter}2{Enter}3{Enter}1{Enter}1{Enter}"

# The scripted game: (key script, what the terminal does besides sending the
# keys). Ann's home is Achernor at map row 0, column 16; Merak is one row
# down and three columns left of it, Spica two rows down and one column left.
PLAY = [
    ("{Enter}", None),                         # title -> fog-of-war question
    (SETUP, None),                              # the settings -> name question
    ("Ann{Enter}", None),                       # "Ann, press a key to go ahead ..."
    ("{Enter}", "resize"),                      # the menu bar; the pane shrinks and grows back
    ("is{Enter}", None),                        # Inspect, System Data on the base
    ("{Enter}ip", None),                        # Production Rates
    ("ig", None),                               # Garrison Strengths
    ("if", None),                               # Fleets (none yet)
    ("id{Down}{Down}{Left}{Enter}", None),      # Distance from Spica
    ("ia", None),                               # All Players' Scores
    ("{Right}{Right}{Left}{F5}", None),         # highlight moves; F5 buzzes
    ("r{Enter}", None),                         # Recon: source picked, target picker
    ("{Down}{Left}{Left}{Left}{Enter}", None),  # ... a ship to Merak
    ("d{Enter}", None),                         # Deploy: number of ships
    ("3{Enter}{Down}{Down}{Left}", None),       # ... target marker on Spica
    ("{Enter}ic", None),                        # ... set; Current Deployment
    ("a{Enter}2x0", None),                      # Attack: letters are dropped
    ("{Enter}{Down}{Down}{Left}{Enter}if", None),  # ... 20 ships to Spica; Fleets
    ("b{Enter}", None),                         # Base stays on Achernor
    ("{Alt-X}", None),                          # the quit question ...
    ("n{Enter}", None),                         # ... answered no
    ("ss{Enter}", None),                        # Save Game: the confirmation
    ("{Enter}", None),                          # ... saved
    ("so", "shell"),                            # OS Shell: the user types exit
    ("t", None),                                # end of turn 1
    ("{Enter}", None),                          # turn 2
    ("t", None),                                # the recon ship fights at Merak ...
    ("{Enter}", None),                          # ... the attack fleet takes Spica
    ("{Enter}", None),                          # turn 3
    ("{Enter}", None),                          # the menu bar
    ("ig{Down}{PgDn}{End}{Up}{Home}", None),    # scrolling keys on a report
    ("t", None),                                # turn 4
    ("{Enter}", None),
    ("t", None),                                # Spica revolts
    ("{Enter}", None),                          # turn 5
    ("{Enter}", None),
    ("sl{Enter}", None),                        # Load Game: the confirmation
    ("{Enter}", None),                          # ... the game of turn 1 back
    ("{Alt-X}y{Enter}", None),                  # quit
]

TMUX_KEYS = {"Enter": "Enter", "Esc": "Escape", "Up": "Up", "Down": "Down", "Left": "Left",
             "Right": "Right", "PgUp": "PPage", "PgDn": "NPage", "Home": "Home", "End": "End",
             "Backspace": "BSpace", "Tab": "Tab", "Alt-X": "M-x"}
TMUX_KEYS.update({"F%d" % n: "F%d" % n for n in range(1, 11)})

def tmux_keys(script):
    """The key script of the headless notation as send-keys argument lists."""
    calls = []
    for text, name in re.findall(r"(\{\{|[^{]+)|\{([^}]*)\}", script):
        if text:
            calls.append(["-l", text.replace("{{", "{")])
        else:
            calls.append([TMUX_KEYS[name]])
    # A terminal tells Esc from the start of a key sequence only by the pause
    # after it, so an Esc is always the last key of a step.
    assert all(call != ["Escape"] for call in calls[:-1]), "Esc must end a step: " + script
    return calls


class GamePane(Pane):
    """A pane whose shell runs the game, keys in the headless key script notation."""

    timeout = TIMEOUT
    modes_timeout = TIMEOUT

    def __init__(self, **env):
        # SDL's dummy audio driver: the speaker's whole path, and no sound
        # out of the machine running the tests.
        settings = {"COMSPEC": "/bin/sh", "TZ": "UTC", "ASAN_OPTIONS": "verify_asan_link_order=0",
                    "SDL_AUDIODRIVER": "dummy"}
        settings.update(env)
        # Sound is on where the tests run, over SSH or not.
        super().__init__("qmx-e2e", settings,
                         unset=("NO_COLOR", "QMX_BELL", "SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"))

    def send(self, script):
        for call in tmux_keys(script):
            self.keys(*call)

    def finish(self, run, status, what):
        """As a pane's finish; besides, the cursor is shown and the colours are the terminal's own."""
        super().finish(run, status, what)
        check(self.cursor()[0], what + ": the cursor is shown again")
        rows = self.cells()
        coloured = [row for row in rows if any(style != DEFAULT for _, style in row)]
        check(not coloured, what + ": colours are back to the terminal's own", self.text())


def expected_style(attribute):
    foreground, background, blink = attribute & 15, (attribute >> 4) & 7, attribute >= 0x80
    return (host_colour(foreground), host_colour(background), blink, False, False, False)


class Screen:
    def __init__(self, lines):
        words = lines[1].split()
        self.name = lines[0]
        self.cursor = (words[3] == "1", int(words[1]), int(words[2]))
        self.text = lines[2:27]
        self.attributes = [[int(line[2 * i:2 * i + 2], 16) for i in range(80)] for line in lines[27:52]]

    def differences(self, cells, cursor):
        found = []
        for row in range(25):
            for column in range(80):
                got = cell(cells, row, column)
                want = (self.text[row][column], expected_style(self.attributes[row][column]))
                if got != want:
                    found.append("row %d column %d: %r, not %r" % (row, column, got, want))
        want_cursor = self.cursor if self.cursor[0] else (False,)
        got_cursor = cursor if cursor[0] else (False,)
        if got_cursor != want_cursor:
            found.append("cursor %r, not %r" % (got_cursor, want_cursor))
        return found


def headless_run(tool, workdir, steps):
    """The screens of a scripted game on the headless machine, its end, and
    the lines of its tone log ("tone HZ MS START")."""
    out = subprocess.run([tool, "--clock", str(EPOCH), "--tones"] + steps, cwd=workdir,
                         capture_output=True, text=True, check=True).stdout.split("\n")
    screens, tones = [], []
    while out[0].startswith(("screen ", "tone ")):
        if out[0].startswith("tone "):
            tones.append(out.pop(0))
            continue
        screens.append(Screen(out[:52]))
        out = out[52:]
    return screens, out[0], tones


def expect_screen(pane, screen, what):
    """Waits until the pane shows the screen, or reports how it differs."""
    end = time.monotonic() + TIMEOUT
    while True:
        found = screen.differences(pane.cells(), pane.cursor())
        if not found:
            return
        if time.monotonic() > end:
            shown = "\n".join("  |" + line + "|" for line in screen.text)
            check(False, "%s: the pane is not the headless screen" % what,
                  "\n".join(found[:12]) + "\nheadless:\n" + shown + "\npane:\n" + pane.text())
            raise Stuck()
        time.sleep(0.02)


def faketime_library():
    found = glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + glob.glob("/usr/lib/faketime/libfaketime.so.1")
    return found[0] if found else None


def test_play(game, tool, replay_tool):
    library = faketime_library()
    headless_dir = tempfile.mkdtemp(prefix="qmx-e2e-headless-")
    pane = GamePane(LD_PRELOAD=library, FAKETIME=CLOCK, FAKETIME_DONT_FAKE_MONOTONIC="1")
    try:
        screens, ending, _ = headless_run(tool, headless_dir, [keys for keys, _ in PLAY])
        check(len(screens) == len(PLAY) and ending == "exit 0",
              "the headless game gives one screen per step and ends by Alt-X: %d screens, %r"
              % (len(screens), ending))
        run = pane.start(game + " --record play.qmj")
        expect_screen(pane, screens[0], "the title")
        for number, (keys, extra) in enumerate(PLAY, start=1):
            what = "step %d %r" % (number, keys)
            pane.send(keys)
            if extra == "shell":
                pane.wait_for("Type EXIT to return to QUELMORDANIX ...", what)
                check(pane.text().startswith("Type EXIT"), what + ": the banner is at the top", pane.text())
                pane.type("exit")
            if number < len(screens):
                expect_screen(pane, screens[number], what)
            if extra == "resize":
                pane.resize(70, 20)
                pane.wait_for("Please make it at least 80 x 25.", what + ", a small terminal")
                pane.resize(80, 25)
                expect_screen(pane, screens[number], what + ", after the resize")
        pane.finish(run, 0, "Alt-X at the end of the game")
        with open(os.path.join(headless_dir, "QUELMORD.QMX"), "rb") as f:
            headless_save = f.read()
        with open(os.path.join(pane.dir, "QUELMORD.QMX"), "rb") as f:
            check(f.read() == headless_save, "the saved games are the same bytes")
        replayed = subprocess.run([replay_tool, "play.qmj"], cwd=pane.dir, capture_output=True, text=True)
        check(replayed.returncode == 0 and "keys, all screens the same\n" in replayed.stdout,
              "the game recorded in the terminal replays headlessly with every screen the same", replayed.stdout)
        run = pane.start(game + " --replay play.qmj --replay-speed 0")
        pane.finish(run, 0, "the replay in the terminal")
        check("keys, all screens the same" in "".join(pane.text().split("\n")),
              "the game recorded in the terminal replays there with every screen the same", pane.text())
    finally:
        pane.close()
        shutil.rmtree(headless_dir, ignore_errors=True)


# Keys from the title to the menu bar of a new game of the default settings.
TO_MENU = "{Enter}" * 9


def test_exits(game):
    pane = GamePane()
    try:
        run = pane.start(game)
        pane.wait_for("Q U E L M O R D A N I X", "Quit")
        pane.send(TO_MENU)
        pane.wait_for("Turn  Inspect  Recon", "Quit")
        pane.send("sq")
        pane.wait_for("Are you sure?", "Quit")
        pane.send("{Enter}")
        pane.finish(run, 0, "Quit from the System menu")

        run = pane.start(game + " --mono")
        pane.wait_for("Q U E L M O R D A N I X", "--mono")
        coloured = [style for row in pane.cells() for _, style in row if style.fg is not None or style.bg is not None]
        check(not coloured, "--mono: a monochrome adapter, no colours on a colour terminal", pane.text())
        check(any(style.bold for row in pane.cells() for _, style in row), "--mono: the title box bright")
        pane.send("{Alt-X}")
        pane.wait_for("Are you sure?", "Alt-X")
        pane.send("{Enter}")
        pane.finish(run, 0, "Alt-X")

        run = pane.start("COMSPEC=/nonexistent/shell " + game)
        pane.wait_for("Q U E L M O R D A N I X", "fatal error")
        pane.send(TO_MENU)
        pane.wait_for("Turn  Inspect  Recon", "fatal error")
        pane.send("so")
        pane.finish(run, 1, "a fatal error")
        check("ERROR: EFsystem" in pane.text(), "the fatal message is readable", pane.text())

        # Before a game exists there is nothing to save and nothing to say.
        for signal_number, status in SIGNALS:
            name = signal_number.name
            run = pane.start(with_pid_file(game, name))
            pane.wait_for("Q U E L M O R D A N I X", name)
            pane.send("{Enter}")
            pane.wait_for("Do you want to use hidden", name)
            kill(pane, name, signal_number)
            pane.finish(run, status, name)
            check(SAVED not in pane.text() and not os.path.exists(os.path.join(pane.dir, HANGUP)),
                  name + " in the setup dialog: nothing saved, nothing said", pane.text())
    finally:
        pane.close()


def test_recording(game):
    pane = GamePane()
    try:
        what = "a recording that runs out of disk"
        # A shell of its own for the limit, which the shell's own files would meet.
        run = pane.start("(trap '' XFSZ; ulimit -f 1; exec %s --record full.qmj)" % game)
        pane.wait_for("Q U E L M O R D A N I X", what)
        pane.send(TO_MENU)
        pane.wait_for("Turn  Inspect  Recon", what)
        told = None
        for step in range(200):
            pane.send("if" if step % 2 == 0 else "ia")
            pane.wait_for("═Fleets═" if step % 2 == 0 else "═Scores═", what)
            lines = pane.text().split("\n")
            if "stops here" in lines[24]:
                told = lines[24]
                break
        check(told == " the journal full.qmj stops here: File too large",
              what + ": told on the bottom row", pane.text())
        check(all(style == expected_style(0x70) for _, style in pane.cells()[24]),
              what + ": in reverse video", pane.text())
        pane.send("if")
        pane.wait_for("Turn  Inspect  Recon", what + ": the game's own row back at the next key")
        pane.send("{Alt-X}y{Enter}")
        pane.finish(run, 0, what)
        check("quelmordanix: the journal full.qmj could not be written to its end: File too large"
              in pane.text().replace("\n", ""),
              what + ": said again once the terminal is restored", pane.text())
        check(os.path.getsize(os.path.join(pane.dir, "full.qmj")) <= 1024, what + ": the journal within the limit")

        what = "the journal that ran out of disk replayed"
        run = pane.start("%s --replay full.qmj --replay-speed 0" % game)
        pane.wait_for("Turn  Inspect  Recon", what)
        pane.send("{Alt-X}y{Enter}")
        pane.finish(run, 0, what)
        check("all screens the same; the journal ends there without its end mark" in pane.text().replace("\n", ""),
              what + ": up to its last whole record", pane.text())
    finally:
        pane.close()


SIGNALS = ((signal.SIGTERM, 143), (signal.SIGHUP, 129))
HANGUP = "HANGUP.QMX"
SAVED = "quelmordanix: the game was saved as HANGUP.QMX"


def with_pid_file(game, name, args=""):
    """A shell command that runs the game with its process id in NAME.pid."""
    return "sh -c 'echo $$ > %s.pid; exec \"$0\" \"$@\"' %s %s" % (name, game, args)


def kill(pane, name, signal_number):
    with open(os.path.join(pane.dir, name + ".pid")) as f:
        os.kill(int(f.read()), signal_number)


def test_hangup(game, tool):
    library = faketime_library()
    headless_dir = tempfile.mkdtemp(prefix="qmx-e2e-headless-")
    pane = GamePane(LD_PRELOAD=library, FAKETIME=CLOCK, FAKETIME_DONT_FAKE_MONOTONIC="1")
    try:
        subprocess.run([tool, "--clock", str(EPOCH), TO_MENU + "ss{Enter}{Enter}"], cwd=headless_dir,
                       capture_output=True, check=True)
        with open(os.path.join(headless_dir, "QUELMORD.QMX"), "rb") as f:
            saved = f.read()
        hangup = os.path.join(pane.dir, HANGUP)

        def expect_saved(what, run):
            check(os.path.exists(hangup), what + ": HANGUP.QMX is written")
            if os.path.exists(hangup):
                with open(hangup, "rb") as f:
                    check(f.read() == saved, what + ": HANGUP.QMX holds what Save writes")
            check(not [n for n in os.listdir(pane.dir) if n.endswith(".TMP")], what + ": no temporary file left")
            # The shell may say how the program ended between the two.
            lines = pane.text().split("\n")
            end = lines.index("%s-status=%d" % run) if "%s-status=%d" % run in lines else 0
            check(SAVED in lines[max(0, end - 2):end], what + ": the message follows the restored screen",
                  pane.text())

        for signal_number, status in SIGNALS:
            name = signal_number.name
            what = name + " at the menu"
            run = pane.start(with_pid_file(game, name))
            pane.wait_for("Q U E L M O R D A N I X", what)
            pane.send(TO_MENU)
            pane.wait_for("Turn  Inspect  Recon", what)
            kill(pane, name, signal_number)
            pane.finish(run, status, what)
            expect_saved(what, (run, status))
            os.remove(hangup)

        # While the OS shell runs the game waits for it, then saves.
        what = "SIGHUP during the OS shell"
        run = pane.start(with_pid_file(game, "shell"))
        pane.wait_for("Q U E L M O R D A N I X", what)
        pane.send(TO_MENU)
        pane.wait_for("Turn  Inspect  Recon", what)
        pane.send("so")
        pane.wait_for("Type EXIT to return to QUELMORDANIX ...", what)
        kill(pane, "shell", signal.SIGHUP)
        time.sleep(0.2)
        check(not os.path.exists(hangup), what + ": nothing is written while the shell runs")
        pane.type("exit")
        pane.finish(run, 129, what)
        expect_saved(what, (run, 129))

        # A replay ends at a hang-up, and the game is saved for real, as the
        # player's own would be. At the menu the replay waits out the pauses
        # the player made there, ten times as long.
        what = "SIGHUP during a replay"
        os.remove(hangup)
        run = pane.start(game + " --record paused.qmj")
        pane.wait_for("Q U E L M O R D A N I X", what)
        pane.send(TO_MENU)
        pane.wait_for("Turn  Inspect  Recon", what)
        for key in ("i", "p"):
            time.sleep(1)
            pane.send(key)
        pane.wait_for("═Production═Rates═", what)
        pane.send("{Alt-X}y{Enter}")
        pane.finish(run, 0, what)
        run = pane.start(with_pid_file(game, "replay", "--replay paused.qmj --replay-speed 0.1"))
        pane.wait_for("Turn  Inspect  Recon", what)
        kill(pane, "replay", signal.SIGHUP)
        pane.finish(run, 129, what)
        check("quelmordanix: replay stopped by a hang-up after 10 keys" in pane.text().replace("\n", ""),
              what + ": the replay ends there", pane.text())
        expect_saved(what, (run, 129))

        # The file goes on as a saved game: the next game turn, player 1.
        what = "loading HANGUP.QMX"
        run = pane.start(game + " hangup")
        pane.wait_for("Q U E L M O R D A N I X", what)
        pane.send("{Enter}")
        pane.wait_for("Player 1, press a key to go ahead", what)
        check("Game Turn : 2" in pane.text(), what + ": the next game turn", pane.text())
        pane.send("{Enter}{Alt-X}{Enter}")
        pane.finish(run, 0, what)
        os.remove(hangup)

        # The terminal goes away under the game, as a dropped connection
        # takes its terminal: the tmux server is killed.
        what = "the terminal gone"
        pane.start(game)
        pane.wait_for("Q U E L M O R D A N I X", what)
        pane.send(TO_MENU)
        pane.wait_for("Turn  Inspect  Recon", what)
        pane.tmux("kill-server")
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end and not os.path.exists(hangup):
            time.sleep(0.05)
        check(os.path.exists(hangup), what + ": HANGUP.QMX is written")
        if os.path.exists(hangup):
            with open(hangup, "rb") as f:
                check(f.read() == saved, what + ": HANGUP.QMX holds what Save writes")
    finally:
        pane.close()
        shutil.rmtree(headless_dir, ignore_errors=True)


def run(doc, tests, argv):
    """Runs the test that argv names: tests maps its name to (function, needs
    libfaketime); the function takes the paths of the programs that follow
    the name, as many as it has parameters. Answers the exit status."""
    name = argv[1] if len(argv) > 1 else None
    if name not in tests or len(argv) - 2 != tests[name][0].__code__.co_argcount:
        print(doc)
        return 2
    test, fixed_clock = tests[name]
    if not shutil.which("tmux"):
        print("tmux is not installed: skipped")
        return 77
    if fixed_clock and not faketime_library():
        print("libfaketime is not installed: skipped")
        return 77
    try:
        test(*[os.path.abspath(path) for path in argv[2:]])
    except Stuck:
        pass
    return report()


if __name__ == "__main__":
    sys.exit(run(__doc__, {"play": (test_play, True), "exits": (test_exits, False),
                           "recording": (test_recording, False), "hangup": (test_hangup, True)}, sys.argv))
