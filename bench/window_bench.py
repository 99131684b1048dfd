"""The window's figures for bench/measure.py: the game in a window on an X
server of our own (the one of the window's end-to-end test), drawn by the
renderer the window chooses there (under Xvfb, where OpenGL is drawn by the
CPU, SDL's software renderer).

- CPU while the window waits at the menu for a key (nothing blinks there),
  while the cursor blinks in an input field (a picture every 114 ms), and
  at the menu with an attack fleet blinking on the star map (a picture
  every 229 ms, one cell changed), as most of a game is; at the default
  size (720 x 540 on the X server's 1920 x 1080), muted, and with sound on
  through SDL's dummy audio device, whose thread wakes for every block of
  samples it takes and ends when the device rests.
- The time from a key to the changed picture: a key pressed through the X
  server's XTEST extension, as xdotool presses it, until the menu bar's
  highlight has moved in the window's own pixels.
"""
import os
import statistics
import sys
import time

from cputime import process_cpu

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "sdlwindow"))

WAIT = 5.0
SAMPLES = 30


def available():
    """Whether the tools of the window's test are here; None, or why not."""
    try:
        import window_e2e  # noqa: F401
        from Xlib.ext import xtest  # noqa: F401
        from tmux_e2e import faketime_library
    except ImportError as missing:
        return str(missing)
    if not faketime_library():
        return "libfaketime is not installed"
    import shutil
    for tool in ("Xvfb", "openbox", "xdotool"):
        if not shutil.which(tool):
            return tool + " is not installed"
    return None


def key_to_picture_ms(server, window):
    """Milliseconds from Right at the menu bar to the moved highlight, SAMPLES times."""
    from Xlib import X, XK, display
    from Xlib.ext import xtest
    x = display.Display(server.display)
    target = x.create_resource_object("window", int(window.window))
    right = x.keysym_to_keycode(XK.string_to_keysym("Right"))
    width, height = window.size()

    def menu_bar():
        # The row of the menu's items, the last row but one of the picture's 25.
        top, bottom = height * 23 // 25, height * 24 // 25
        return target.get_image(0, top, width, bottom - top, X.ZPixmap, 0xFFFFFFFF).data

    found = []
    for _ in range(SAMPLES):
        before = menu_bar()
        start = time.perf_counter()
        xtest.fake_input(x, X.KeyPress, right)
        xtest.fake_input(x, X.KeyRelease, right)
        x.sync()
        while menu_bar() == before and time.perf_counter() - start < 2:
            pass
        found.append((time.perf_counter() - start) * 1000)
        time.sleep(0.15)
    x.close()
    return found


def cpu_percent(pid):
    """CPU of the process over WAIT seconds, in per cent of a core."""
    cpu = process_cpu(pid)
    time.sleep(WAIT)
    return 100 * (process_cpu(pid) - cpu) / WAIT


def window(program, rows):
    why = available()
    if why:
        rows.append(("window: not measured", why, ""))
        return
    from window_e2e import FLEET_MENU, GameWindow, XServer
    server = XServer()
    try:
        for options, sound in ((("--mute",), "muted"), ((), "sound on")):
            game = GameWindow(server, program, *options, env={"SDL_AUDIODRIVER": "dummy"})
            try:
                game.keys("{Enter}{Enter}")  # the title, no fog of war: the number of systems, an input field
                time.sleep(1.0)
                blinking = cpu_percent(game.process.pid)
                game.keys("{Enter}" * 7)  # the other settings, the hand-over: the menu bar
                time.sleep(1.0)
                waiting = cpu_percent(game.process.pid)
                rows.append(("window, %s: CPU while waiting %.0f s for a key at the menu" % (sound, WAIT),
                             "%.2f %% of a core" % waiting, "< 1 %"))
                rows.append(("window, %s: CPU while the cursor blinks in an input field" % sound,
                             "%.2f %% of a core" % blinking, ""))
                if sound == "muted":
                    times = sorted(key_to_picture_ms(server, game))
                    rows.append(("window: key to changed picture, median / 9 in 10 / worst",
                                 "%.1f / %.1f / %.1f ms" % (statistics.median(times), times[len(times) * 9 // 10 - 1],
                                                            times[-1]), "< 50 ms"))
            finally:
                game.close()
            game = GameWindow(server, program, *options, fixed_clock=True, env={"SDL_AUDIODRIVER": "dummy"})
            try:
                # The game of the window's test under its fixed clock.
                game.keys(FLEET_MENU)
                # The computer's turn; then the device rests after 2 s of
                # silence, and its thread ends.
                time.sleep(4.0)
                rows.append(("window, %s: CPU at the menu with an attack fleet blinking" % sound,
                             "%.2f %% of a core" % cpu_percent(game.process.pid), "< 2 %"))
            finally:
                game.close()
    finally:
        server.close()
