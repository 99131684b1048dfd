#!/usr/bin/env python3
"""The built game in a real window. quelmordanix --window runs on an X server
of our own (Xvfb), keys go in with xdotool as a keyboard types them, and what
the window shows comes back through the program's own Print Screen.

  play     under a fixed clock (libfaketime) the scripted game of the
           terminal's end-to-end test is played, its OS shell the built-in
           one of a host with no command interpreter; after every step the
           Print Screen picture must be the rasteriser's picture of the
           headless page after the same keys (qmx-script --as-window --png),
           cell for cell, each cell in either phase of the blink. The sound,
           written by SDL's disk audio driver, must hold the tones of the
           headless tone log. Then the same keys again in one burst, as fast
           as xdotool types, while the program sleeps through its tones: the
           last picture and the tones must be the same, no key lost or
           doubled. Print Screen never writes over a file.
  window   the window itself: its size for --no-aspect, --scale and
           --fullscreen, the picture whole and centred in a resized window
           and in full screen (Alt-Enter), drawn by SDL's software renderer
           (chosen where OpenGL is drawn by the CPU) and by OpenGL (asked
           for), --mono and --mute, a character typed with Alt and the
           keypad, and every way out: the close button asks the quit
           question (No keeps the game, Yes ends it)
           and does nothing in the critical-error box; with an attack
           fleet blinking, the window shows itself anew only when its
           picture changes (the X server's DAMAGE reports); Ctrl-C and
           Ctrl-Break in the window, SIGINT and SIGQUIT from outside end
           the program at the next turn; SIGTERM and SIGHUP save the game
           and end the program as they end the terminal edition, and so
           does the window closed by force (destroyed, or its connection
           cut).
  busy     a game of computers only, which sounds its tones without
           waiting for a key: the screen changes only once the tones
           before the change have played (the sound file holds them when
           the combat report shows), and meanwhile the window answers
           Print Screen with the picture of that moment; in a game that
           never waits for a key, Ctrl-C, SIGTERM and the window closed by
           force end it as they end it at a key wait.
  client   the window as the client of a game server of the test's own
           (tests/fakeserver.py): the screens it sends shown as the
           rasteriser shows the headless pages, the status in the title
           bar, the keys typed sent; the close button leaves the game.

Usage: window_e2e.py play QUELMORDANIX QMX-SCRIPT
       window_e2e.py window QUELMORDANIX QMX-SCRIPT
       window_e2e.py busy QUELMORDANIX QMX-SCRIPT
       window_e2e.py client QUELMORDANIX QMX-SCRIPT
Exit status 77: Xvfb, openbox, xdotool, ImageMagick, libfaketime, PIL or
python3-xlib is missing.
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import audio_analysis  # noqa: E402
import fakeserver  # noqa: E402
from tmuxpane import Stuck, check, report  # noqa: E402
from tmux_e2e import CLOCK, EPOCH, PLAY, SETUP, TO_MENU, faketime_library, headless_run  # noqa: E402

try:
    from PIL import Image
    from Xlib import X, display as xdisplay, protocol
    from Xlib.ext import damage
except ImportError:
    Image = None

TIMEOUT = 20.0
CELL_W, CELL_H = 9, 16
# What SDL's disk audio driver writes in place of a sound device.
RAW = "speaker.raw"

# The headless notation's key names as X key names.
XKEYS = {"Enter": "Return", "Esc": "Escape", "Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right",
         "PgUp": "Prior", "PgDn": "Next", "Home": "Home", "End": "End", "Backspace": "BackSpace",
         "Tab": "Tab", "Alt-X": "alt+x"}
XKEYS.update({"F%d" % n: "F%d" % n for n in range(1, 11)})
# Characters that have X key names of their own.
XCHARS = {" ": "space", "{": "braceleft", "}": "braceright", ":": "colon", "\\": "backslash", ".": "period",
          "-": "minus"}


def x_keys(script):
    """A key script of the headless notation as X key names, in order."""
    names, i = [], 0
    while i < len(script):
        if script.startswith("{{", i):
            names.append(XCHARS["{"])
            i += 2
        elif script[i] == "{":
            end = script.index("}", i)
            names.append(XKEYS[script[i + 1:end]])
            i = end + 1
        else:
            names.append(XCHARS.get(script[i], script[i]))
            i += 1
    return names


class XServer:
    """An Xvfb of our own on a display number it chooses itself, with a
    window manager, as a desktop has: full screen is the window manager's
    business."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        # No key bindings: the desktop's own take Print Screen and Alt with
        # several keys, which are the game's here.
        self.config = tempfile.NamedTemporaryFile("w", suffix=".xml")
        self.config.write('<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc">'
                          '<keyboard></keyboard><mouse></mouse></openbox_config>')
        self.config.flush()
        self.manager = subprocess.Popen(["openbox", "--sm-disable", "--config-file", self.config.name], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x = xdisplay.Display(self.display)
        check_atom = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        end = time.monotonic() + TIMEOUT
        while x.screen().root.get_full_property(check_atom, X.AnyPropertyType) is None:
            if time.monotonic() > end:
                raise AssertionError("the window manager never came up")
            time.sleep(0.05)
        x.close()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout.strip()

    def window_picture(self, window):
        """What the window shows, as a PIL image."""
        out = subprocess.run(["import", "-window", window, "png:-"], env=self.env, capture_output=True).stdout
        path = tempfile.mktemp(suffix=".png")
        with open(path, "wb") as f:
            f.write(out)
        picture = Image.open(path).convert("RGB")
        os.unlink(path)
        return picture

    def close(self):
        for process in (self.manager, self.process):
            process.terminate()
            process.wait()
        self.config.close()


class GameWindow:
    """quelmordanix --window in a directory of its own, on the X server."""

    def __init__(self, server, game, *options, fixed_clock=False, env=None, title="^Quelmordanix$"):
        self.server = server
        self.dir = tempfile.mkdtemp(prefix="qmx-window-")
        settings = dict(server.env, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=RAW,
                        COMSPEC="/bin/sh", TZ="UTC")
        if fixed_clock:
            settings.update(LD_PRELOAD=faketime_library(), FAKETIME=CLOCK, FAKETIME_DONT_FAKE_MONOTONIC="1")
        settings.update(env or {})
        self.process = subprocess.Popen([game, "--window", *options], cwd=self.dir, env=settings,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.window = self.find_window(title)
        self.shots = 0

    def find_window(self, title):
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            # This program's own: the window of one ended just before may
            # still be on the screen for a moment.
            found = self.server.xdotool("search", "--onlyvisible", "--pid", str(self.process.pid), "--name", title)
            if found:
                window = found.split()[0]
                self.server.xdotool("windowfocus", "--sync", window)
                return window
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("the window never opened: " + self.process.stderr.read().decode())

    def keys(self, script):
        """Types the keys as a keyboard would: each pressed and released."""
        names = x_keys(script)
        if names:
            self.server.xdotool("key", "--delay", "0", *names)

    def size(self):
        """The window's width and height on the screen."""
        out = self.server.xdotool("getwindowgeometry", self.window)
        return tuple(int(n) for n in out.split("Geometry: ")[1].split()[0].split("x")) if "Geometry" in out else None

    def print_screen(self, what):
        """Presses Print Screen and returns the picture it saved."""
        before = set(os.listdir(self.dir))
        self.server.xdotool("key", "Print")
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            new = sorted(set(os.listdir(self.dir)) - before)
            new = [name for name in new if name.startswith("QMX")]
            if new:
                path = os.path.join(self.dir, new[0])
                try:
                    return Image.open(path).convert("RGB")
                except (OSError, SyntaxError):
                    pass  # still being written: read again
            time.sleep(0.02)
        check(False, what + ": Print Screen saved no picture",
              "the program ended: " + self.process.stderr.read().decode() if self.process.poll() is not None
              else "focus on %s, the window is %s" % (self.server.xdotool("getwindowfocus"), self.window))
        raise Stuck()

    def close_button(self):
        """What the window manager sends when the close button is pressed."""
        x = xdisplay.Display(self.server.display)
        window = x.create_resource_object("window", int(self.window))
        protocols, delete = x.intern_atom("WM_PROTOCOLS"), x.intern_atom("WM_DELETE_WINDOW")
        window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols,
                                                       data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        # Delivered before any key typed after it.
        x.sync()
        x.close()

    def finish(self, status, what):
        try:
            self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            check(False, what + ": the program did not end")
        self.errors = self.process.stderr.read().decode()
        check(self.process.returncode == status, "%s: exit status %s, not %s" % (what, self.process.returncode, status),
              self.errors)

    def heard(self):
        """The tones in the sound the program played; none without a sound device."""
        path = os.path.join(self.dir, RAW)
        return audio_analysis.tones(audio_analysis.read_raw(path)) if os.path.exists(path) else []

    def sounded(self):
        """Whether the sound the program played holds anything but silence yet."""
        path = os.path.join(self.dir, RAW)
        return os.path.exists(path) and any(audio_analysis.read_raw(path))

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


def cell_differences(got, shown, hidden):
    """The cells of got that match neither phase of the blink."""
    found = []
    if got.size != shown.size:
        return ["picture size %s, not %s" % (got.size, shown.size)]
    for row in range(25):
        for column in range(80):
            box = (column * CELL_W, row * CELL_H, (column + 1) * CELL_W, (row + 1) * CELL_H)
            cell = got.crop(box).tobytes()
            if cell != shown.crop(box).tobytes() and cell != hidden.crop(box).tobytes():
                found.append("row %d column %d" % (row, column))
    return found


def expect_picture(game, expected, what):
    """Print Screen until the picture is the expected one, or reports how it differs."""
    shown, hidden = expected
    end = time.monotonic() + TIMEOUT
    while True:
        got = game.print_screen(what)
        found = cell_differences(got, shown, hidden)
        if not found:
            return
        if time.monotonic() > end:
            path = os.path.join(tempfile.gettempdir(), "qmx-window-%s.png" % "".join(
                c if c.isalnum() else "-" for c in what)[:60])
            got.save(path)
            check(False, "%s: the window is not the headless picture" % what,
                  "%d cells differ, first %s; the window's picture is in %s" % (len(found), found[:6], path))
            raise Stuck()
        time.sleep(0.05)


class Headless:
    """The game on the headless machine with the same keys: the picture of
    each step's screen in both blink phases, the tones it sounded, its end."""

    def __init__(self, tool, steps, *options):
        self.dir = tempfile.mkdtemp(prefix="qmx-window-headless-")
        pictures = os.path.join(self.dir, "pictures")
        os.mkdir(pictures)
        out = subprocess.run([tool, "--clock", str(EPOCH), "--png", pictures, "--tones", *options, *steps],
                             cwd=self.dir, capture_output=True, text=True, check=True).stdout
        count = len(glob.glob(os.path.join(pictures, "screen-*-hidden.png")))
        self.pictures = [(Image.open(os.path.join(pictures, "screen-%d.png" % n)).convert("RGB"),
                          Image.open(os.path.join(pictures, "screen-%d-hidden.png" % n)).convert("RGB"))
                         for n in range(count)]
        self.tones = audio_analysis.logged_tones(out)
        self.ending = next(line for line in out.split("\n") if line.startswith(("exit", "waits")))

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def expect_tones(window, wanted, what):
    problems = audio_analysis.compare(window.heard(), wanted)
    check(not problems, what + ": the tones played are those of the headless tone log",
          "\n".join(problems) + "\nheard:\n" + audio_analysis.describe(window.heard())
          + "\nwanted:\n" + audio_analysis.describe(wanted))


# The terminal's scripted game, in the window: its OS shell is the built-in
# command interpreter on the video page (the headless machine's too, as a
# host like the window), whose prompt waits for EXIT.
WINDOW_PLAY = []
for keys, extra in PLAY:
    WINDOW_PLAY += [(keys, None), ("exit{Enter}", None)] if extra == "shell" else [(keys, extra)]


def test_play(server, game, tool):
    steps = [keys for keys, _ in WINDOW_PLAY]
    headless = Headless(tool, steps, "--as-window")
    expected = headless.pictures
    check(len(expected) == len(WINDOW_PLAY) and headless.ending == "exit 0",
          "the headless game gives one picture per step and ends by Alt-X: %d, %r"
          % (len(expected), headless.ending))
    check({1999, 100} <= {round(tone.hz) for tone in headless.tones},
          "the script sounds the hand-over beep and the error buzz", audio_analysis.describe(headless.tones))
    window = GameWindow(server, game, fixed_clock=True)
    try:
        # Print Screen never writes over a file that is there.
        with open(os.path.join(window.dir, "QMX00001.PNG"), "w") as f:
            f.write("the player's own")
        expect_picture(window, expected[0], "the title")
        with open(os.path.join(window.dir, "QMX00001.PNG")) as f:
            check(f.read() == "the player's own", "Print Screen leaves an existing QMX00001.PNG alone")
        check(os.path.exists(os.path.join(window.dir, "QMX00002.PNG")), "Print Screen takes the next free name")
        for number, (keys, extra) in enumerate(WINDOW_PLAY, start=1):
            what = "step %d %r" % (number, keys)
            window.keys(keys)
            if number < len(expected):
                expect_picture(window, expected[number], what)
            if extra == "resize":
                server.xdotool("windowsize", "--sync", window.window, "500", "300")
                expect_picture(window, expected[number], what + ", in a smaller window")
        window.finish(0, "Alt-X at the end of the game")
        expect_tones(window, headless.tones, "step by step")
        with open(os.path.join(headless.dir, "QUELMORD.QMX"), "rb") as f:
            headless_save = f.read()
        with open(os.path.join(window.dir, "QUELMORD.QMX"), "rb") as f:
            check(f.read() == headless_save, "the saved games are the same bytes")
    finally:
        window.close()

    # The same keys in one burst, up to the last screen before the quit.
    burst = GameWindow(server, game, fixed_clock=True)
    try:
        expect_picture(burst, expected[0], "burst: the title")
        burst.keys("".join(steps[:-1]))
        expect_picture(burst, expected[len(steps) - 1], "burst: the keys typed in one go")
        burst.keys(steps[-1])
        burst.finish(0, "burst: Alt-X at the end of the game")
        expect_tones(burst, headless.tones, "burst")
    finally:
        burst.close()
        headless.close()


def settled(measure, good):
    """Measures until the measure is good or the time is up; the last measure."""
    end = time.monotonic() + TIMEOUT
    while True:
        got = measure()
        if good(got) or time.monotonic() > end:
            return got
        time.sleep(0.1)


def picture_box(window):
    """The size of the window, and the box of what is not black in it."""
    picture = window.server.window_picture(window.window)
    return picture.size, picture.getbbox()


# From the title to the name question of a new game of the default settings.
TO_NAME = "{Enter}" * 7

# From the title: Ann sends 20 ships to attack a system far to the
# south-west and ends her turn; at the menu of the next one the fleet blinks
# on the star map, where no cursor shows.
FLEET_MENU = ("{Enter}" + SETUP + "Ann{Enter}{Enter}a{Enter}20{Enter}" + "{Down}" * 15 + "{Left}" * 10
              + "{Enter}t{Enter}")


def presentations(server, window, count):
    """The window's pictures each time it is shown anew, as the X server's
    DAMAGE extension reports its changes: count of them, or fewer if the
    time is up."""
    x = xdisplay.Display(server.display)
    target = x.create_resource_object("window", int(window.window))
    geometry = target.get_geometry()
    # The server takes no other DAMAGE request from a client that has not
    # asked for its version.
    x.damage_query_version()
    watch = target.damage_create(damage.DamageReportNonEmpty)
    x.sync()
    pictures, end = [], time.monotonic() + TIMEOUT
    while len(pictures) < count and time.monotonic() < end:
        if not x.pending_events():
            time.sleep(0.01)
            continue
        # What one presentation draws comes together, though on a busy
        # machine in several reports: the picture once the reports have
        # stopped for a moment, and the report is taken back.
        while x.pending_events():
            while x.pending_events():
                x.next_event()
            time.sleep(0.05)
        pictures.append(target.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data)
        x.damage_subtract(watch)
        x.sync()
    x.close()
    return pictures


# From the menu bar: a save to drive A, which has no disk, brings up the
# critical-error box; a key closes it.
TO_ERROR_BOX = "ssa:\\saves\\war{Enter}{Enter}"


def test_window(server, game, tool):
    headless = Headless(tool, [TO_MENU, TO_ERROR_BOX, "{Enter}"])
    expected = headless.pictures
    headless.close()
    headless = Headless(tool, [], "--mono")
    mono = headless.pictures
    headless.close()
    headless = Headless(tool, [TO_NAME, "Ave"])
    named = headless.pictures
    headless.close()
    headless = Headless(tool, [FLEET_MENU])
    fleet = headless.pictures[1]
    headless.close()
    # --scale 2 at 4:3 (1440 x 1080) would put the title bar above the
    # 1080 lines of the screen: the window opens at the largest scale that
    # fits, and says so.
    for options, size, smaller in (((), (720, 540), False), (("--no-aspect",), (1440, 800), False),
                                   (("--scale", "2"), (720, 540), True),
                                   (("--scale=2", "--no-aspect"), (1440, 800), False),
                                   (("--fullscreen",), (1920, 1080), False)):
        window = GameWindow(server, game, *options, fixed_clock=True)
        try:
            got = settled(window.size, lambda got: got == size)
            check(got == size, "%s: the window is %s, not %s" % (options, got, size))
        finally:
            window.close()
        said = window.process.stderr.read().decode()
        check(("larger than the screen" in said) == smaller,
              "%s: the program says whether the scale was made smaller" % (options,), said)

    # Half the phases of the blink change nothing here (the cursor's, where
    # no cursor shows): the window is shown anew only for those that do.
    window = GameWindow(server, game, "--mute", fixed_clock=True)
    try:
        window.keys(FLEET_MENU)
        expect_picture(window, fleet, "an attack fleet blinking at the menu")
        check(cell_differences(fleet[0], fleet[1], fleet[1]), "the fleet blinks")
        shown = presentations(server, window, 8)
        same = sum(1 for before, after in zip(shown, shown[1:]) if before == after)
        check(len(shown) == 8 and same == 0, "the window is shown anew only when its picture changes: %d of %d "
              "presentations showed the picture before them again" % (same, len(shown) - 1))
    finally:
        window.close()

    window = GameWindow(server, game, "--mono", "--mute", fixed_clock=True)
    try:
        # The desktop matches the window to the desktop entry and its icon.
        x = xdisplay.Display(server.display)
        wm_class = x.create_resource_object("window", int(window.window)).get_wm_class()
        x.close()
        check(wm_class == ("quelmordanix", "quelmordanix"), "the window's class is the game's name: %s" % (wm_class,))
        expect_picture(window, mono[0], "--mono: the title on a monochrome adapter")
        check(not os.path.exists(os.path.join(window.dir, RAW)), "--mute: no audio device is opened")
    finally:
        window.close()

    # Alt with 6 5 on the keypad types code 65, an A, when Alt goes up. The
    # keys are named by what they do without Num Lock, their X key names.
    window = GameWindow(server, game, "--mute", fixed_clock=True)
    try:
        # Alt goes down only once the Enters are in: SDL brings its keyboard
        # up to date with the X server's a moment after the window gets the
        # focus, and an Alt already held then would count for Enters typed
        # before it, which is not how a player types.
        window.keys(TO_NAME)
        expect_picture(window, named[1], "the name question")
        server.xdotool("keydown", "alt", "key", "KP_Right", "KP_Begin", "keyup", "alt")
        window.keys("ve")
        expect_picture(window, named[2], "a name typed with Alt and the keypad")
    finally:
        window.close()

    # Where OpenGL is drawn by the CPU, as here, the window draws with SDL's
    # software renderer; the OpenGL one, which a graphics card draws, is
    # the player's choice here.
    window = GameWindow(server, game, "--mute", fixed_clock=True, env={"SDL_RENDER_DRIVER": "opengl"})
    try:
        window.keys(TO_MENU)
        expect_picture(window, expected[1], "OpenGL: the menu bar")
        check_layouts(server, window, "OpenGL: ")
    finally:
        window.close()

    window = GameWindow(server, game, fixed_clock=True)
    try:
        window.keys(TO_MENU)
        expect_picture(window, expected[1], "the menu bar")
        check_layouts(server, window, "")

        # Alt-X asks the quit question; the close button at it does nothing
        # more, and No keeps the game.
        window.keys("{Alt-X}")
        window.close_button()
        window.keys("n{Enter}")
        expect_picture(window, expected[1], "No to the quit question keeps the game")
        # In the critical-error box the close button does nothing: after the
        # box, the menu bar, and no quit question.
        window.keys(TO_ERROR_BOX)
        expect_picture(window, expected[2], "the critical-error box")
        window.close_button()
        window.keys("{Enter}")
        expect_picture(window, expected[3], "the close button in the critical-error box")
        window.close_button()
        window.keys("{Enter}")
        window.finish(0, "the close button, then Yes")
    finally:
        window.close()

    # Ctrl-C and Ctrl-Break, pressed in the window or sent from the terminal
    # that started it, end the program when the next player's turn starts.
    for what, press in (("Ctrl-C", lambda w: server.xdotool("key", "ctrl+c")),
                        ("Ctrl-Break", lambda w: server.xdotool("key", "ctrl+Pause")),
                        ("SIGINT", lambda w: w.process.send_signal(signal.SIGINT)),
                        ("SIGQUIT", lambda w: w.process.send_signal(signal.SIGQUIT))):
        window = GameWindow(server, game, "--mute", fixed_clock=True)
        try:
            window.keys(TO_MENU)
            expect_picture(window, expected[1], what + ": the menu bar")
            press(window)
            window.keys("t")
            window.finish(0, what + ", then the end of the turn")
        finally:
            window.close()

    # Ended from outside during a game: the game is saved, the window
    # closes, and the program ends by the signal, saying where the game is.
    for signal_number in (signal.SIGTERM, signal.SIGHUP):
        name = signal_number.name
        window = GameWindow(server, game, fixed_clock=True)
        try:
            window.keys(TO_MENU)
            expect_picture(window, expected[1], name + ": the menu bar")
            window.process.send_signal(signal_number)
            window.finish(-signal_number, name)
            gone = settled(lambda: server.xdotool("search", "--name", "^Quelmordanix$"), lambda found: not found)
            check(not gone, name + ": the window is gone")
            check(os.path.exists(os.path.join(window.dir, "HANGUP.QMX")), name + ": the game is saved")
            check("HANGUP.QMX" in window.errors, name + ": the program says where the game is", window.errors)
        finally:
            window.close()

    for how in ("windowclose", "windowkill"):
        window = GameWindow(server, game, fixed_clock=True)
        try:
            window.keys(TO_MENU)
            expect_picture(window, expected[1], how + ": the menu bar")
            closed_by_force(server, window, how)
        finally:
            window.close()


def check_layouts(server, window, what):
    """The picture whole and centred in a wider window, in full screen
    (Alt-Enter) and back."""
    # The menu frame reaches the picture's left and right edges, so the
    # box of what is not black is the picture's place.
    def placed(size, left, right, slack, said):
        def fits(got):
            return got[0] == size and got[1] and abs(got[1][0] - left) <= slack and abs(got[1][2] - right) <= slack

        got = settled(lambda: picture_box(window), fits)
        check(fits(got), "%s%s: %s in %s" % (what, said, got[1], got[0]))

    server.xdotool("windowsize", "--sync", window.window, "1000", "540")
    placed((1000, 540), 140, 860, 4, "a wider window shows the picture 720 x 540, centred")
    server.xdotool("key", "alt+Return")
    placed((1920, 1080), 240, 1680, 6, "Alt-Enter: full screen, the picture 1440 x 1080 in the middle")
    server.xdotool("key", "alt+Return")
    size = settled(window.size, lambda got: got == (1000, 540))
    check(size == (1000, 540), "%sAlt-Enter again: the window as it was, %s" % (what, size))


def closed_by_force(server, window, how):
    """The window destroyed by another client (windowclose), or the
    program's connection to the X server cut (windowkill: xkill, a desktop's
    "End Process"): a hang-up, as the terminal going away is."""
    server.xdotool(how, window.window)
    window.finish(-signal.SIGHUP, how)
    check(os.path.exists(os.path.join(window.dir, "HANGUP.QMX")), how + ": the game is saved")
    check("HANGUP.QMX" in window.errors and "X Error" not in window.errors,
          how + ": the program says where the game is, and nothing of X errors", window.errors)


# A game of computers only, fog of war off, on 4 systems: the hand-over
# beeps, twenty of 100 ms, then a combat report that waits for a key. On 2
# systems they never meet, and the game never waits for a key.
COMPUTERS = "n{Enter}4{Enter}0{Enter}4{Enter}0{Enter}2{Enter}"
ENDLESS = "n{Enter}2{Enter}0{Enter}4{Enter}0{Enter}2{Enter}"
# SDL's disk audio driver takes a block of 5.3 ms every 4 ms: a little ahead
# of time, so that what the file holds has played, however busy the machine.
AHEAD = {"SDL_DISKAUDIODELAY": "4"}


def test_busy(server, game, tool):
    headless = Headless(tool, ["{Enter}", COMPUTERS])
    pictures, tones = headless.pictures, headless.tones
    headless.close()
    beeps = sum(tone.ms for tone in tones)
    check(len(pictures) == 3 and beeps == 2000, "the computers' game beeps 2 s, then shows the combat report",
          audio_analysis.describe(tones))

    window = GameWindow(server, game, fixed_clock=True, env=AHEAD)
    try:
        window.keys("{Enter}")
        expect_picture(window, pictures[1], "busy: the setup")
        window.keys(COMPUTERS)
        settled(window.sounded, bool)
        check(window.sounded(), "busy: the computers' game sounds its first beep")
        early = window.print_screen("busy: Print Screen while the beeps play")
        check(cell_differences(early, *pictures[2]),
              "busy: Print Screen while the beeps play saves the picture of that moment, not the combat report "
              "that comes after them")
        expect_picture(window, pictures[2], "busy: the combat report")
        heard = sum(tone.ms for tone in window.heard() if audio_analysis.same_hz(tone.hz, tones[0].hz))
        # The last beep may not have left the device yet.
        check(heard >= beeps - 50, "busy: the combat report shows once the beeps before it have played: "
              "%.0f ms of %d heard" % (heard, beeps), audio_analysis.describe(window.heard()))
        settled(lambda: audio_analysis.compare(window.heard(), tones), lambda problems: not problems)
        expect_tones(window, tones, "busy")
    finally:
        window.close()

    # A game that never waits for a key still answers.
    endings = [("Ctrl-C", lambda w: server.xdotool("key", "ctrl+c"), 0),
               ("SIGTERM", lambda w: w.process.send_signal(signal.SIGTERM), -signal.SIGTERM)]
    for what, press, status in endings:
        window = GameWindow(server, game, fixed_clock=True)
        try:
            window.keys("{Enter}" + ENDLESS)
            settled(window.sounded, bool)
            check(window.sounded(), what + ": the game of computers plays")
            press(window)
            window.finish(status, what + " in a game that never waits for a key")
            if status:
                check(os.path.exists(os.path.join(window.dir, "HANGUP.QMX")), what + ": the game is saved")
        finally:
            window.close()
    window = GameWindow(server, game, fixed_clock=True)
    try:
        window.keys("{Enter}" + ENDLESS)
        settled(window.sounded, bool)
        closed_by_force(server, window, "windowkill")
    finally:
        window.close()


def test_client(server, game, tool):
    steps = [TO_MENU, "is{Enter}"]
    headless = Headless(tool, steps)
    expected = headless.pictures
    headless.close()
    scratch = tempfile.mkdtemp(prefix="qmx-window-client-")
    screens, _, _ = headless_run(tool, scratch, steps)
    shutil.rmtree(scratch, ignore_errors=True)
    games = fakeserver.FakeServer()
    try:
        seat = games.new_game()
        seat.status.update(state="playing", you=2, keyboard=1, text="waiting for Ann",
                           seats=[{"slot": 1, "name": "Ann", "connected": True},
                                  {"slot": 2, "name": "Bob", "connected": True}])
        seat.screen = fakeserver.screen_frames(screens[1])
        # In a UTF-8 locale, as a desktop has, the title bar takes the status's dash.
        window = GameWindow(server, game, "--mute", "--join", games.link(seat), title="^Quelmordanix",
                            env={"LC_ALL": "C.UTF-8"})
        try:
            expect_picture(window, expected[1], "the server's screen")
            title = settled(lambda: server.xdotool("getwindowname", window.window),
                            lambda got: got != "Quelmordanix")
            check(title == "Quelmordanix: waiting for Ann — Ann, Bob (you)", "the status in the title bar: " + title)
            window.keys("x{Enter}")
            check(games.wait(lambda: len(seat.received) >= 2, "keys")
                  and seat.received == [("key", 0x2D78), ("key", 0x1C0D)], "the keys typed are sent",
                  repr(seat.received))
            games.push(seat, fakeserver.screen_frames(screens[2])[1:])
            expect_picture(window, expected[2], "a screen pushed")
            # The close button leaves: the game goes on at the server.
            window.close_button()
            window.finish(0, "the close button")
            check(games.wait(lambda: not seat.connections, "left"), "the close button closes the connection")
        finally:
            window.close()
    finally:
        games.stop()


def main():
    tests = {"play": test_play, "window": test_window, "busy": test_busy, "client": test_client}
    if len(sys.argv) != 4 or sys.argv[1] not in tests:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "openbox", "xdotool", "import"):
        if not shutil.which(tool):
            print(tool + " is not installed: skipped")
            return 77
    if Image is None or not faketime_library():
        print("PIL, python3-xlib or libfaketime is not installed: skipped")
        return 77
    game, tool = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    server = XServer()
    try:
        tests[sys.argv[1]](server, game, tool)
    except Stuck:
        pass
    finally:
        server.close()
    return report()


if __name__ == "__main__":
    sys.exit(main())
