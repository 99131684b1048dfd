#!/usr/bin/env python3
"""The browser edition in a real browser: the page built with emscripten
(scripts/web.sh --build), served from localhost by this test, driven in
headless Chromium through Selenium, with a fresh browser profile.

  build   The page built from scratch by the script players use,
          scripts/web.sh --build: build/web holds its three files.
  play    Under a fixed clock (the page's ?clock= hook) the scripted game of
          the terminal's end-to-end test is played, its OS shell step in the
          built-in command interpreter: after every step the canvas, read
          back with toDataURL, must be the rasteriser's picture of the
          headless page after the same keys (qmx-script --as-browser --png),
          cell for cell, each cell in either phase of the blink. The tones
          the page sounded, in order with their durations, must be the
          headless tone log, and the samples it gave Web Audio must hold
          them. Alt-X ends the program: the page says so. The game saved in
          the browser, downloaded with the page's button, must be the bytes
          the headless machine saved; after a reload (the browser's storage
          keeps the folder) ?load= loads it as the command line does, a
          session recorded with ?record= replays with ?replay= to the same
          screens, and a game saved, reloaded and loaded again from the
          System menu is the same game.
  shell   The built-in command interpreter's DIR, REN, DEL and EXIT, against
          the headless pictures (the dates of the listing aside), with the
          page's list of saved games following the folder; a file put into
          the folder from the disk (a name made a DOS name, a file that is
          no saved game refused); Ctrl-Break ending the game at the next
          turn, and the page's offer to start again.

  replay  The journals of the corpus (tests/journal/corpus) whose program
          ends, recorded in the terminal and by random play, put into the
          page's folder with its button and replayed with ?replay= as fast as
          the page goes: each ends the program as recorded, with every
          screen the same.
  client  The page as the client of a game server of the test's own
          (tests/fakeserver.py), which serves it at /game/ID: the screens the
          server sends on the canvas as the rasteriser draws the headless
          pages, the status and the players' links beside it, the keys and
          Ctrl-Break sent; the connection dropped and the server down for a
          while, then the whole screen again; the game's end; and a link
          without its token says so.

Usage: browser_test.py build|play|shell|replay|client QMX-SCRIPT SOURCE-DIR
Exit status 77: emscripten, chromium, chromedriver, Selenium or PIL is missing.
"""
import base64
import glob
import functools
import http.server
import io
import os
import re
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "sdlwindow"))
import audio_analysis  # noqa: E402
import fakeserver  # noqa: E402
from tmuxpane import Stuck, check, report  # noqa: E402
from tmux_e2e import EPOCH, PLAY, TO_MENU, headless_run  # noqa: E402
from window_e2e import cell_differences  # noqa: E402

try:
    from PIL import Image
    from selenium import webdriver
    from selenium.webdriver.chrome.options import Options
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    webdriver = None

TIMEOUT = 20.0
CELL_W, CELL_H = 9, 16
CHROMEDRIVER = "/usr/bin/chromedriver"

# The headless notation's key names as Selenium keys.
SKEYS = {"Enter": Keys.ENTER, "Esc": Keys.ESCAPE, "Up": Keys.ARROW_UP, "Down": Keys.ARROW_DOWN,
         "Left": Keys.ARROW_LEFT, "Right": Keys.ARROW_RIGHT, "PgUp": Keys.PAGE_UP, "PgDn": Keys.PAGE_DOWN,
         "Home": Keys.HOME, "End": Keys.END, "Backspace": Keys.BACKSPACE, "Tab": Keys.TAB} if webdriver else {}
if webdriver:
    SKEYS.update({"F%d" % n: getattr(Keys, "F%d" % n) for n in range(1, 11)})

# The scripted game, with the built-in command interpreter at its OS shell
# step: the program waits at its prompt until EXIT.
SHELL_STEP = next(i for i, (_, extra) in enumerate(PLAY) if extra == "shell")
STEPS = [keys for keys, _ in PLAY[:SHELL_STEP + 1]] + ["dir{Enter}", "exit{Enter}"] + \
        [keys for keys, _ in PLAY[SHELL_STEP + 1:]]
# A line of DIR's listing: its date and time (columns 24 to 39) are the
# moments the files were written, which differ from run to run.
LISTING = re.compile(r"^\S{1,8} +\S{0,3} +\d+ +\d+-\d\d-\d\d +\d+:\d\d[ap]")


def key_actions(driver, script):
    """Types a key script of the headless notation, each key pressed and released."""
    actions = ActionChains(driver)
    i = 0
    while i < len(script):
        if script.startswith("{{", i):
            actions.send_keys("{")
            i += 2
        elif script[i] == "{":
            end = script.index("}", i)
            name = script[i + 1:end]
            if name.startswith("Alt-"):
                actions.key_down(Keys.ALT).send_keys(name[4:].lower()).key_up(Keys.ALT)
            elif name == "Ctrl-Break":
                actions.key_down(Keys.CONTROL).send_keys(Keys.PAUSE).key_up(Keys.CONTROL)
            else:
                actions.send_keys(SKEYS[name])
            i = end + 1
        else:
            actions.send_keys(script[i])
            i += 1
    actions.perform()


class Server:
    """The page's three files served from localhost, on a port of its own."""

    def __init__(self, directory):
        handler = functools.partial(Quiet, directory=directory)
        self.httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


class Browser:
    """Headless Chromium with a profile of its own, which keeps the page's
    storage from one load of the page to the next."""

    def __init__(self, server):
        self.server = server
        self.profile = tempfile.mkdtemp(prefix="qmx-web-profile-")
        self.downloads = tempfile.mkdtemp(prefix="qmx-web-downloads-")
        options = Options()
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--autoplay-policy=no-user-gesture-required", "--window-size=1100,900",
                     "--user-data-dir=" + self.profile):
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.execute_cdp_cmd("Page.setDownloadBehavior", {"behavior": "allow",
                                                                 "downloadPath": self.downloads})

    def open(self, query, what):
        self.driver.get(self.server.url + query)
        self.settle(what)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def settle(self, what):
        """Waits until the program waits for a key with none typed, or has ended."""
        end = time.monotonic() + TIMEOUT
        while not self.js("return typeof Module == 'object' && (Module.qmxWaiting === true"
                          " || document.body.classList.contains('ended'))"):
            if time.monotonic() > end:
                check(False, what + ": the program never waited for a key", self.console())
                raise Stuck()
            time.sleep(0.02)

    def keys(self, script, what):
        key_actions(self.driver, script)
        self.settle(what)

    def picture(self):
        data = self.js("return document.getElementById('picture').toDataURL('image/png')")
        return Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))).convert("RGB")

    def ended(self):
        return self.js("return document.body.classList.contains('ended')")

    def text(self, element):
        return self.driver.find_element(By.ID, element).text

    def saves(self):
        return self.js("return Array.from(document.querySelectorAll('#saves option')).map(o => o.value)")

    def console(self):
        return "\n".join(entry["message"] for entry in self.driver.get_log("browser"))

    def download(self, name):
        """The page's Download button, with the saved game chosen: the file's bytes."""
        for old in os.listdir(self.downloads):
            os.unlink(os.path.join(self.downloads, old))
        self.js("var s = document.getElementById('saves'); s.value = arguments[0];", name)
        self.driver.find_element(By.ID, "download").click()
        path = os.path.join(self.downloads, name)
        end = time.monotonic() + TIMEOUT
        while not os.path.exists(path) or any(n.endswith(".crdownload") for n in os.listdir(self.downloads)):
            if time.monotonic() > end:
                check(False, "the download of %s never came" % name, str(os.listdir(self.downloads)))
                raise Stuck()
            time.sleep(0.05)
        with open(path, "rb") as f:
            return f.read()

    def upload(self, path):
        """The page's button that puts a file from the disk into the game's folder."""
        field = self.driver.find_element(By.ID, "file")
        self.js("arguments[0].hidden = false;", field)
        field.send_keys(path)
        self.js("arguments[0].hidden = true;", field)

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)


class Headless:
    """The game on the headless machine, as a host like the browser page,
    with the same keys: each step's screen (its text and its picture in both
    blink phases), the tones, the end, and the folder it played in."""

    def __init__(self, tool, steps, *options, folder=None):
        self.dir = folder or tempfile.mkdtemp(prefix="qmx-web-headless-")
        pictures = tempfile.mkdtemp(prefix="qmx-web-pictures-")
        out = subprocess.run([tool, "--clock", str(EPOCH), "--as-browser", "--png", pictures, "--tones", *options,
                              *steps], cwd=self.dir, capture_output=True, text=True, check=True).stdout
        lines = out.split("\n")
        self.screens = []
        for number, line in enumerate(lines):
            if line.startswith("screen "):
                text = lines[number + 2:number + 27]
                n = int(line.split()[1])
                self.screens.append((text,
                                     Image.open(os.path.join(pictures, "screen-%d.png" % n)).convert("RGB"),
                                     Image.open(os.path.join(pictures, "screen-%d-hidden.png" % n)).convert("RGB")))
        shutil.rmtree(pictures, ignore_errors=True)
        self.tones = [[int(hz), int(ms)] for hz, ms in re.findall(r"^tone (\d+) (\d+) \d+$", out, re.M)]
        self.logged = audio_analysis.logged_tones(out)
        self.ending = next(line for line in lines if line.startswith(("exit", "waits")))

    def file(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def unmasked(screen, got):
    """The headless pictures of a screen, the dates and times of a directory
    listing taken from the canvas: they are the moments the files were
    written, which differ from run to run."""
    text, shown, hidden = screen
    shown, hidden = shown.copy(), hidden.copy()
    for row, line in enumerate(text):
        if LISTING.match(line):
            box = (24 * CELL_W, row * CELL_H, 40 * CELL_W, (row + 1) * CELL_H)
            for picture in (shown, hidden):
                picture.paste(got.crop(box), box[:2])
    return shown, hidden


def expect_picture(browser, screen, what):
    """The canvas until it is the headless picture, or how it differs."""
    end = time.monotonic() + TIMEOUT
    while True:
        got = browser.picture()
        found = cell_differences(got, *unmasked(screen, got))
        if not found:
            return
        if time.monotonic() > end:
            path = os.path.join(tempfile.gettempdir(), "qmx-web-%s.png" % "".join(
                c if c.isalnum() else "-" for c in what)[:60])
            got.save(path)
            check(False, "%s: the canvas is not the headless picture" % what,
                  "%d cells differ, first %s; the canvas is in %s\nheadless:\n%s"
                  % (len(found), found[:6], path, "\n".join("  |%s|" % line for line in screen[0])))
            raise Stuck()
        time.sleep(0.05)


def played_samples(browser):
    """The samples the page gave Web Audio, placed where it scheduled them."""
    blocks = browser.js("return Module.qmxPlayed")
    samples = []
    for start, data in blocks:
        at = round(start * audio_analysis.RATE)
        if at > len(samples):
            samples.extend([0] * (at - len(samples)))
        samples[at:at + len(data)] = data
    return samples


def test_play(tool):
    headless = Headless(tool, STEPS)
    check(len(headless.screens) == len(STEPS) and headless.ending == "exit 0",
          "the headless game gives one picture per step and ends by Alt-X: %d, %r"
          % (len(headless.screens), headless.ending))
    saved = headless.file("QUELMORD.QMX")
    server = Server(PAGE)
    browser = Browser(server)
    try:
        browser.open("?clock=%d&capture" % EPOCH, "the title")
        expect_picture(browser, headless.screens[0], "the title")
        for number, keys in enumerate(STEPS, start=1):
            what = "step %d %r" % (number, keys)
            browser.keys(keys, what)
            if number < len(headless.screens):
                expect_picture(browser, headless.screens[number], what)
        check(browser.ended(), "Alt-X ends the program and the page says so", browser.text("ended"))
        check("has ended" in browser.text("ended") and browser.text("again") == "Start again",
              "the end of the program offers to start again", browser.text("ended"))
        check(browser.js("return Module.qmxTones") == headless.tones,
              "the page sounded the tones of the headless tone log, in order, with their durations",
              "page: %s\nheadless: %s" % (browser.js("return Module.qmxTones"), headless.tones))
        heard = audio_analysis.tones(played_samples(browser))
        problems = audio_analysis.compare(heard, headless.logged)
        check(heard and not problems, "the samples given to Web Audio hold the tones of the headless tone log",
              "\n".join(problems) + "\nheard:\n" + audio_analysis.describe(heard))
        check(browser.download("QUELMORD.QMX") == saved,
              "the saved game downloaded from the page is the bytes the headless machine saved")

        # A reload: the folder is still there, and ?load= loads the game.
        folder = tempfile.mkdtemp(prefix="qmx-web-headless-")
        with open(os.path.join(folder, "QUELMORD.QMX"), "wb") as f:
            f.write(saved)
        loading = Headless(tool, ["{Enter}"], "--load", "QUELMORD", folder=folder)
        browser.open("?clock=%d&load=QUELMORD" % EPOCH, "reloaded with ?load=")
        check("QUELMORD.QMX" in browser.saves(), "the saved game is still there after a reload", str(browser.saves()))
        expect_picture(browser, loading.screens[0], "?load=: the title")
        browser.keys("{Enter}", "?load=: the loaded game")
        expect_picture(browser, loading.screens[1], "?load=: the loaded game")
        loading.close()

        # A session recorded in the page replays in the page to the same screens.
        browser.open("?clock=%d&record=SESSION.JNL" % EPOCH, "recording a journal")
        browser.keys(TO_MENU + "ip{Alt-X}y{Enter}", "the recorded session")
        check(browser.ended(), "the recorded session ends by Alt-X")
        browser.open("?replay=SESSION.JNL&speed=0", "replaying the journal")
        wait_for(browser.ended, "the replay plays the session to its end", lambda: browser.text("message"))
        check("all screens the same" in browser.text("ended"), "the replay sees the screens recorded",
              browser.text("ended"))

        # Saved, reloaded, loaded again from the System menu: the same game.
        again = Headless(tool, [TO_MENU, "ss{Enter}", "{Enter}", "sl{Enter}", "{Enter}"])
        browser.open("?clock=%d" % EPOCH, "a new game")
        browser.keys(TO_MENU + "ss{Enter}{Enter}", "a new game saved")
        browser.open("?clock=%d" % EPOCH, "reloaded")
        browser.keys(TO_MENU + "sl{Enter}{Enter}", "loaded after the reload")
        expect_picture(browser, again.screens[-1], "saved, reloaded and loaded again")
        check(browser.download("QUELMORD.QMX") == again.file("QUELMORD.QMX"),
              "the game saved before the reload is the headless machine's")
        again.close()
    finally:
        browser.close()
        server.close()
        headless.close()


SHELL_STEPS = [TO_MENU, "ss{Enter}", "{Enter}", "so", "dir{Enter}", "ren quelmord.qmx war.qmx{Enter}",
               "dir *.qmx{Enter}", "del war.qmx{Enter}", "dir{Enter}", "exit{Enter}"]


def test_shell(tool):
    headless = Headless(tool, SHELL_STEPS)
    server = Server(PAGE)
    browser = Browser(server)
    upload = tempfile.mkdtemp(prefix="qmx-web-upload-")
    try:
        browser.open("?clock=%d" % EPOCH, "the title")
        for number, keys in enumerate(SHELL_STEPS, start=1):
            what = "shell step %d %r" % (number, keys)
            browser.keys(keys, what)
            expect_picture(browser, headless.screens[number], what)
            if keys.startswith("ren"):
                check("WAR.QMX" in browser.saves() and "QUELMORD.QMX" not in browser.saves(),
                      "the page's list follows REN", str(browser.saves()))
            if keys.startswith("del"):
                check("WAR.QMX" not in browser.saves(), "the page's list follows DEL", str(browser.saves()))

        # A saved game from the disk, under a name DOS can hold; anything else refused.
        path = os.path.join(upload, "my war (1).qmx")
        with open(path, "wb") as f:
            f.write(headless.file("HANGUP.QMX"))
        browser.upload(path)
        wait_for(lambda: "MYWAR(1).QMX" in browser.saves(), "a saved game put into the folder as MYWAR(1).QMX",
                 lambda: browser.text("message"))
        junk = os.path.join(upload, "notes.qmx")
        with open(junk, "wb") as f:
            f.write(b"Quelmordanix 1.0 Game File and nothing else")
        browser.upload(junk)
        wait_for(lambda: "not a saved game" in browser.text("message"), "a file that is no saved game is refused",
                 lambda: browser.text("message"))
        check("NOTES.QMX" not in browser.saves(), "the refused file is not in the folder", str(browser.saves()))

        # Ctrl-Break ends the game at the start of the next player's turn.
        browser.keys("{Ctrl-Break}t", "Ctrl-Break, then the turn ends")
        wait_for(browser.ended, "Ctrl-Break ends the program at the next turn", browser.console)
        browser.driver.find_element(By.ID, "again").click()
        browser.settle("started again")
        check(not browser.ended() and browser.js("return location.search") == "?clock=%d" % EPOCH,
              "Start again starts the program afresh", browser.js("return location.href"))
        expect_picture(browser, headless.screens[0], "started again: the title")
    finally:
        browser.close()
        server.close()
        headless.close()
        shutil.rmtree(upload, ignore_errors=True)


def test_replay(tool, source):
    from replay_e2e import headless_end
    replay_tool = os.path.join(os.path.dirname(tool), "qmx-replay")
    journals = sorted(glob.glob(os.path.join(source, "tests", "journal", "corpus", "*.qmj")))
    ending = [path for path in journals if headless_end(replay_tool, path)[1].startswith("exit ")]
    check(len(ending) >= 5, "the corpus has journals whose program ends", str(journals))
    server = Server(PAGE)
    browser = Browser(server)
    upload = tempfile.mkdtemp(prefix="qmx-web-upload-")
    try:
        browser.open("", "the title")
        for number, journal in enumerate(ending):
            # Under names that stay apart as DOS names.
            name = os.path.basename(journal)
            path = os.path.join(upload, "journal%d.qmj" % number)
            shutil.copy(journal, path)
            browser.upload(path)
            wait_for(lambda: "replay it with ?replay=" in browser.text("message"),
                     name + ": put into the page's folder as a recording", lambda: browser.text("message"))
            folder_name = browser.text("message").split("?replay=")[1].split()[0]
            browser.open("?replay=%s&speed=0" % folder_name, name + ": replayed")
            wait_for(browser.ended, name + ": the replay ends the program", lambda: browser.text("message"))
            check("all screens the same" in browser.text("ended"), name + ": every screen is the one recorded",
                  browser.text("ended") + "\n" + browser.console()[-2000:])
    finally:
        browser.close()
        server.close()
        shutil.rmtree(upload, ignore_errors=True)


def test_client(tool):
    steps = [TO_MENU, "is{Enter}"]
    headless = Headless(tool, steps)
    screens, _, _ = headless_run(tool, headless.dir, steps)
    games = fakeserver.FakeServer(files=PAGE)
    browser = Browser(games)
    try:
        seat = games.new_game()
        seat.status.update(state="playing", you=1, keyboard=1, private=True, text="your turn",
                           seats=[{"slot": 1, "name": "Ann", "connected": True},
                                  {"slot": 2, "name": "Bob", "connected": False}])
        seat.screen = fakeserver.screen_frames(screens[1])
        bob = games.origin + "/game/%s#%s" % (seat.id, "b" * 32)
        seat.seats = [{"slot": 1, "name": "Ann", "invitation": games.link(seat), "connected": True},
                      {"slot": 2, "name": "Bob", "invitation": bob, "connected": False}]
        # What the page's address adds after its name is the page's own.
        browser.driver.get(games.link(seat).replace("#", "?mute#"))
        browser.settle("the client")
        expect_picture(browser, headless.screens[1], "the server's screen")
        wait_for(lambda: browser.text("status") == "your turn — Ann (you), Bob (away)", "the status beside the picture",
                 lambda: browser.text("status"))
        wait_for(lambda: "Bob: " + bob in browser.text("invitations"), "the creator sees the players' links",
                 lambda: browser.text("invitations"))

        browser.keys("x{Enter}{Ctrl-Break}", "keys typed")
        check(games.wait(lambda: len(seat.received) >= 3, "keys")
              and seat.received == [("key", 0x2D78), ("key", 0x1C0D), ("break", 1)],
              "the keys and Ctrl-Break are sent", repr(seat.received))
        games.push(seat, fakeserver.screen_frames(screens[2])[1:])
        expect_picture(browser, headless.screens[2], "a screen pushed")

        with games.lock:
            seat.accepting = False
            seat.screen = fakeserver.screen_frames(screens[0])
        games.drop(seat)
        wait_for(lambda: browser.text("status") == "connection lost — reconnecting", "the connection dropped",
                 lambda: browser.text("status"))
        with games.lock:
            seat.accepting = True
        check(games.wait(lambda: seat.joins == 2, "the second join"), "the page joins again by itself")
        expect_picture(browser, headless.screens[0], "the whole screen again after the reconnection")

        games.push(seat, [fakeserver.end(0, "")])
        wait_for(browser.ended, "the game's end ends the page's program", lambda: browser.text("message"))

        browser.driver.get(games.origin + "/game/" + seat.id)
        wait_for(lambda: "the part after # is missing" in browser.text("status"), "a link without its token",
                 lambda: browser.text("status"))
    finally:
        browser.close()
        games.stop()
        headless.close()


def wait_for(condition, what, detail):
    end = time.monotonic() + TIMEOUT
    while not condition():
        if time.monotonic() > end:
            check(False, what, detail())
            raise Stuck()
        time.sleep(0.05)
    check(True, what)


def build(source):
    started = time.monotonic()
    run = subprocess.run(["bash", os.path.join(source, "scripts", "web.sh"), "--build"], cwd=source,
                         capture_output=True, text=True)
    check(run.returncode == 0, "scripts/web.sh --build builds the page", run.stdout[-3000:] + run.stderr[-3000:])
    check(sorted(os.listdir(page_dir(source))) == ["index.html", "quelmordanix.js", "quelmordanix.wasm"],
          "build/web holds the page's three files and nothing else", str(os.listdir(page_dir(source))))
    print("the page was built in %.0f s" % (time.monotonic() - started))


def page_dir(source):
    return os.path.join(source, "build", "web")


PAGE = None


def main():
    global PAGE
    if len(sys.argv) != 4 or sys.argv[1] not in ("build", "play", "shell", "replay", "client"):
        print(__doc__)
        return 2
    missing = [name for name, there in (("emscripten", shutil.which("emcmake")), ("chromium", shutil.which("chromium")),
                                        ("chromedriver", os.path.exists(CHROMEDRIVER)),
                                        ("selenium and PIL", webdriver is not None)) if not there]
    if missing:
        print("missing: %s: skipped" % ", ".join(missing))
        return 77
    tool, source = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    PAGE = page_dir(source)
    try:
        if sys.argv[1] == "build":
            build(source)
        elif sys.argv[1] == "play":
            test_play(tool)
        elif sys.argv[1] == "replay":
            test_replay(tool, source)
        elif sys.argv[1] == "client":
            test_client(tool)
        else:
            test_shell(tool)
    except Stuck:
        pass
    return report()


if __name__ == "__main__":
    sys.exit(main())
