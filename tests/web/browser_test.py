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
  folder  The folder in the browser's storage: two tabs of one browser (the
          second waits, takes over, the first stops and says why; without
          the browser's locks neither deletes the other's games), the game
          kept through a reload (offered, never overwritten), a journal
          kept to its last key through a reload, the folder an earlier page
          kept.
  page    The page around the picture: keys after the list of saved games,
          the cursor blinking without waking the program on a screen the
          browser does not scale, files too large refused unread, accents
          in names, messages until the next key, the address's words.

  touch   The page on a phone's screen (360 x 740 and 390 x 844 in
          portrait, 844 x 390 in landscape, touch events through DevTools):
          a whole game played by touch alone with the page's own keys, its
          name typed on the device's keyboard, Recon and Attack through the
          map's picker, saved and loaded, the device turned between steps;
          after each step the canvas is the headless picture for the same
          keys, the picture lies wholly inside the viewport in its 4:3
          shape with the pixels it shows, and no key lies over it. The keys
          each step needs are shown for its screen, "More" shows them all,
          a key held repeats only when the program has taken the last one,
          and the sound starts with the first tap. As a client, the keys
          follow the server's screens, each gives what the same key of a
          keyboard gives, and the status and the players' links are there
          at 360 px wide. On a computer without a touch screen the keys are
          hidden until the player asks for them. The page in portrait at
          the attack's picker is left in /tmp/qmx-web-phone.png.

  client  The page as the client of a game server of the test's own
          (tests/fakeserver.py), which serves it at /game/ID: the screens the
          server sends on the canvas as the rasteriser draws the headless
          pages, the status and the players' links beside it, the keys and
          Ctrl-Break sent; the connection dropped and the server down for a
          while, then the whole screen again; the game's end; and a link
          without its token says so.

Usage: browser_test.py build|play|shell|replay|folder|page|touch|client QMX-SCRIPT SOURCE-DIR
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

    def __init__(self, server, autoplay=True):
        """autoplay: the page may sound before the player's first key or tap."""
        self.server = server
        self.profile = tempfile.mkdtemp(prefix="qmx-web-profile-")
        self.downloads = tempfile.mkdtemp(prefix="qmx-web-downloads-")
        options = Options()
        for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--window-size=1100,900", "--user-data-dir=" + self.profile):
            options.add_argument(flag)
        if autoplay:
            options.add_argument("--autoplay-policy=no-user-gesture-required")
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
        """Waits until the program waits for a key with none typed, or has
        ended, and what it wrote is in the browser's storage."""
        end = time.monotonic() + TIMEOUT
        while not self.js("return typeof Module == 'object' && (Module.qmxWaiting === true"
                          " || document.body.classList.contains('ended'))"):
            if time.monotonic() > end:
                check(False, what + ": the program never waited for a key", self.console())
                raise Stuck()
            time.sleep(0.02)
        self.driver.execute_async_script("var done = arguments[arguments.length - 1];"
                                         "(Module.qmxStored ? Module.qmxStored() : Promise.resolve()).then(done);")

    def keys(self, script, what):
        key_actions(self.driver, script)
        self.settle(what)

    def image(self, canvas):
        data = self.js("return document.getElementById(arguments[0]).toDataURL('image/png')", canvas)
        return Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))).convert("RGB")

    def picture(self):
        """The program's picture, as it is."""
        return self.image("picture")

    def ended(self):
        return self.js("return document.body.classList.contains('ended')")

    def text(self, element):
        return self.driver.find_element(By.ID, element).text

    def notice(self):
        """The notice beside the picture, or "" when there is none."""
        return self.js("var n = document.getElementById('notice'); return n && !n.hidden ? n.textContent : ''")

    def press(self, label):
        """The notice's button of this label."""
        buttons = self.driver.find_elements(By.XPATH, "//div[@id='notice']/button[text()='%s']" % label)
        if not buttons:
            check(False, "the notice has a button " + label, self.notice())
            raise Stuck()
        buttons[0].click()

    def new_tab(self, query):
        """Opens the page in a new tab of the same browser (the same storage)
        and switches to it: its handle."""
        self.driver.switch_to.new_window("tab")
        self.driver.get(self.server.url + query)
        return self.driver.current_window_handle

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
        colour = browser.js("return getComputedStyle(document.getElementById('endedError')).color")
        check(colour != "rgb(255, 85, 85)", "a replay that went well is not shown as an error", colour)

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


def test_folder(tool):
    """The folder in the browser's storage: two tabs, the game kept through a
    reload, a journal kept to its last key, the folder of an earlier page."""
    server = Server(PAGE)
    try:
        for part in (two_tabs, two_tabs_without_locks, kept_game, journal_to_the_last_key,
                     functools.partial(earlier_folder, tool)):
            # Each part in a browser of its own: one stuck does not stop the others.
            try:
                part(server)
            except Stuck:
                pass
    finally:
        server.close()


def two_tabs(server):
    browser = Browser(server)
    try:
        driver = browser.driver
        browser.open("?clock=%d" % EPOCH, "the first tab")
        browser.keys(TO_MENU, "the first tab at its menu")
        first = driver.current_window_handle
        second = browser.new_tab("")
        wait_for(lambda: "another tab" in browser.notice(), "a second tab says the game is open in another tab",
                 browser.notice)
        check(not browser.js("return Module.qmxWaiting"), "the second tab plays nothing until it is told to")
        browser.press("Play here")
        browser.settle("the second tab takes the folder over")
        check("another tab" not in browser.notice() and "HANGUP.QMX" in browser.notice(),
              "once it plays, the second tab offers to resume the first tab's game", browser.notice())
        browser.keys(TO_MENU + "ss" + "TABB{Enter}" + "{Enter}", "the second tab saves as TABB")
        driver.switch_to.window(first)
        wait_for(browser.ended, "the first tab stops when the second takes over", lambda: browser.text("ended"))
        check("another tab" in browser.text("ended"), "the first tab says why it stopped", browser.text("ended"))
        key_actions(driver, "t")  # the end of a turn, in a tab that no longer plays
        driver.switch_to.window(second)
        browser.open("", "the second tab reloaded")
        check("TABB.QMX" in browser.saves() and "QUELMORD.QMX" not in browser.saves(),
              "the game saved in the second tab is kept", str(browser.saves()))
        # The tab that plays is closed: a tab waiting for the folder plays at once.
        third = browser.new_tab("")
        wait_for(lambda: "another tab" in browser.notice(), "a third tab waits", browser.notice)
        driver.switch_to.window(second)
        driver.close()
        driver.switch_to.window(third)
        browser.settle("the third tab plays once the second is closed")
        check("TABB.QMX" in browser.saves(), "the third tab has the folder", str(browser.saves()))
    finally:
        browser.close()


def two_tabs_without_locks(server):
    """Where the browser lends no locks (a page served by plain http from
    another machine) both tabs play: each stores only what it changed."""
    browser = Browser(server)
    try:
        driver = browser.driver
        no_locks = "Object.defineProperty(Navigator.prototype, 'locks', {get: function () { return undefined; }});"
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": no_locks})
        browser.open("?clock=%d" % EPOCH, "the first tab")
        browser.keys(TO_MENU, "the first tab at its menu")
        first = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": no_locks})
        browser.open("?clock=%d" % (EPOCH + 1), "the second tab")
        browser.keys(TO_MENU + "ss" + "TABB{Enter}" + "{Enter}", "the second tab saves as TABB")
        driver.switch_to.window(first)
        browser.keys("t{Enter}", "the first tab ends a turn")
        browser.open("", "the first tab reloaded")
        check("TABB.QMX" in browser.saves(), "a tab does not delete a game another tab saved meanwhile",
              str(browser.saves()))
    finally:
        browser.close()


def kept_game(server):
    browser = Browser(server)
    try:
        browser.open("?clock=%d" % EPOCH, "a game")
        browser.keys(TO_MENU, "the game at its first menu")
        kept = browser.download("HANGUP.QMX")
        browser.open("?clock=%d" % (EPOCH + 1), "reloaded during the game")
        check("HANGUP.QMX" in browser.notice() and "Resume it" in browser.notice(),
              "after a reload the page offers to resume the game kept in HANGUP.QMX", browser.notice())
        browser.keys(TO_MENU, "a new game at its first menu")
        check("HANGUP1.QMX" in browser.saves() and browser.download("HANGUP1.QMX") == kept,
              "the new game does not overwrite the kept one: it moved to HANGUP1.QMX", str(browser.saves()))
        check(browser.download("HANGUP.QMX") != kept, "the new game is kept in HANGUP.QMX")
        check("HANGUP1.QMX" in browser.notice(), "the page says where the kept game went", browser.notice())
        browser.press("Resume it")
        browser.settle("the kept game resumed")
        check("load=HANGUP1" in browser.js("return location.search"), "Resume loads HANGUP1 as ?load= does",
              browser.js("return location.search"))
        # Dismissed, the offer lets the next game's hang-up save replace the kept game.
        browser.open("?clock=%d" % (EPOCH + 2), "reloaded again")
        browser.press("Dismiss")
        check(not browser.notice(), "Dismiss takes the offer away", browser.notice())
        browser.keys(TO_MENU, "a third game at its first menu")
        check("HANGUP2.QMX" not in browser.saves(), "a dismissed game is not kept apart", str(browser.saves()))
    finally:
        browser.close()


def journal_to_the_last_key(server):
    browser = Browser(server)
    try:
        browser.open("?clock=%d&record=HALF" % EPOCH, "recording")
        browser.keys(TO_MENU + "ip", "eleven keys recorded")
        browser.open("?replay=HALF&speed=0", "the recording replayed after a reload")
        wait_for(lambda: "replay: 11 keys" in browser.text("message"),
                 "a reload keeps the journal up to its last key", lambda: browser.text("message"))
    finally:
        browser.close()


def earlier_folder(tool, server):
    """The saved games an earlier page kept, one record a path, are there."""
    headless = Headless(tool, [TO_MENU, "ss{Enter}", "{Enter}"])
    saved = headless.file("QUELMORD.QMX")
    browser = Browser(server)
    try:
        browser.driver.get(server.url + "no-page")  # the same origin, without the page
        browser.driver.execute_async_script("""
            var done = arguments[arguments.length - 1], bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            var request = indexedDB.open('/game', 21);
            request.onupgradeneeded = function () {
              request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', {unique: false});
            };
            request.onsuccess = function () {
              var transaction = request.result.transaction('FILE_DATA', 'readwrite');
              var store = transaction.objectStore('FILE_DATA');
              store.put({timestamp: new Date(), mode: 16895}, '/game');
              store.put({timestamp: new Date(), mode: 33206, contents: bytes}, '/game/OLD.QMX');
              transaction.oncomplete = function () { request.result.close(); done(); };
            };""", base64.b64encode(saved).decode())
        browser.open("", "the page over the earlier folder")
        check("OLD.QMX" in browser.saves() and browser.download("OLD.QMX") == saved,
              "a game saved by an earlier page is still there", str(browser.saves()))
    finally:
        browser.close()
        headless.close()


def test_page(tool):
    """The page around the picture: the keys after the list of saved games,
    the blinking cursor, files from the disk, the messages."""
    headless = Headless(tool, [TO_MENU, "s", "{Esc}ss{Enter}", "{Enter}"])
    server = Server(PAGE)
    browser = Browser(server)
    upload = tempfile.mkdtemp(prefix="qmx-web-upload-")
    parts = (functools.partial(keys_after_the_list, headless), blinking_cursor, functools.partial(huge_files, upload),
             functools.partial(names_and_messages, upload, headless.file("QUELMORD.QMX")), address_words)
    try:
        for part in parts:
            try:
                part(browser)
            except Stuck:
                pass
    finally:
        browser.close()
        server.close()
        headless.close()
        shutil.rmtree(upload, ignore_errors=True)


def keys_after_the_list(headless, browser):
    """The list of saved games, opened and closed without a choice, keeps no key."""
    browser.open("?clock=%d" % EPOCH, "the title")
    browser.keys(TO_MENU, "the menu")
    saves = browser.driver.find_element(By.ID, "saves")
    saves.click()
    saves.click()
    browser.keys("s", "a key once the list is closed")
    expect_picture(browser, headless.screens[2], "the key went to the game")


def address_words(browser):
    for query, parameter in (("?speed=abc", "?speed="), ("?replay=", "?replay=")):
        browser.open(query, query)
        check(parameter in browser.text("message") and "--" not in browser.text("message"),
              query + ": the page says what is wrong in the address's words", browser.text("message"))


def blinking_cursor(browser):
    """While the program waits, the cursor blinks by the page's timer alone:
    the program is not woken, and each phase redraws the cursor's cell, on a
    screen that has the pixels it shows (the browser scales nothing)."""
    browser.open("?clock=%d" % EPOCH, "the title")
    browser.keys(TO_MENU + "ss", "the Save Game name, its cursor blinking")
    browser.js("""window.blinks = {waits: 0, pictures: [], screens: []};
        var wait = Module.qmxWaitForKey, picture = Module.qmxPutPicture, screen = Module.qmxPutScreen;
        Module.qmxWaitForKey = function (ms) { ++blinks.waits; return wait(ms); };
        Module.qmxPutPicture = function (rgba, x, y, w, h) { blinks.pictures.push([x, y, w, h]); picture.apply(null, arguments); };
        if (screen) Module.qmxPutScreen = function (rgba, width, x, y, w, h) {
          blinks.screens.push([x, y, w, h]); screen.apply(null, arguments); };""")
    wait_for(lambda: len(browser.js("return blinks.screens")) >= 4, "the cursor blinks on the screen",
             lambda: "%d screens, %d pictures, %d waits" % tuple(
                 browser.js("return [blinks.screens.length, blinks.pictures.length, blinks.waits]")))
    blinks = browser.js("return blinks")
    check(blinks["waits"] == 0, "the cursor blinks without waking the program", str(blinks))
    cells = {(x // CELL_W, y // CELL_H, (x + w - 1) // CELL_W, (y + h - 1) // CELL_H) for x, y, w, h in blinks["pictures"]}
    check(len(cells) == 1 and all(c[0] == c[2] and c[1] == c[3] for c in cells),
          "each phase changes the cursor's cell alone", str(blinks["pictures"]))
    shown = browser.js("var s = document.getElementById('screen'), r = s.getBoundingClientRect(), d = devicePixelRatio;"
                       "return [s.width, s.height, r.width * d, r.height * d]")
    check(abs(shown[0] - shown[2]) < 0.5 and abs(shown[1] - shown[3]) < 0.5,
          "the screen has as many pixels as it shows: the browser scales nothing", str(shown))
    column, row = next(iter(cells))[:2]
    width, height = shown[0], shown[1]
    box = (column * CELL_W * width // 720 - 1, row * CELL_H * height // 400 - 1,
           -(-(column + 1) * CELL_W * width // 720) + 1, -(-(row + 1) * CELL_H * height // 400) + 1)
    check(all(x >= box[0] and y >= box[1] and x + w <= box[2] and y + h <= box[3] for x, y, w, h in blinks["screens"]),
          "each phase redraws the cursor's cell of the screen alone", "%s, the cell %s" % (blinks["screens"], box))
    # The screen is the picture, each pixel the picture's pixels it covers.
    screen = browser.image("screen")
    picture = browser.picture()
    wrong = [(x, y) for y in range(0, height, 11) for x in range(0, width, 13)
             if not (box[0] <= x < box[2] and box[1] <= y < box[3])
             and max(abs(a - b) for a, b in zip(screen.getpixel((x, y)), area_scaled(picture, width, height, x, y))) > 2]
    check(not wrong, "the screen is the picture scaled", "%d pixels differ, first %s" % (len(wrong), wrong[:5]))


def area_scaled(picture, width, height, x, y):
    """The screen's pixel (x, y): the picture's pixels it covers, by area."""
    across, down = 720 / width, 400 / height
    sums = [0.0, 0.0, 0.0]
    for row in range(int(y * down), min(400, -int(-(y + 1) * down // 1))):
        share_down = (min(row + 1, (y + 1) * down) - max(row, y * down)) / down
        for column in range(int(x * across), min(720, -int(-(x + 1) * across // 1))):
            share = share_down * (min(column + 1, (x + 1) * across) - max(column, x * across)) / across
            pixel = picture.getpixel((column, row))
            for channel in range(3):
                sums[channel] += share * pixel[channel]
    return sums


def huge_files(upload, browser):
    """Refused by their size alone, before they are read: the program's memory stays as it was."""
    browser.open("?clock=%d" % EPOCH, "the title")
    memory = browser.js("return HEAPU8.length")
    for size in ((64 << 20) + 1, 5 << 29):
        path = os.path.join(upload, "huge%d.qmx" % size)
        with open(path, "wb") as f:
            f.truncate(size)
        browser.upload(path)
        wait_for(lambda: os.path.basename(path) + ": This is not a saved game" in browser.text("message"),
                 "a file of %d bytes is refused" % size, lambda: browser.text("message"))
        check(browser.js("return HEAPU8.length") == memory, "a file of %d bytes is refused before it is read" % size,
              "%d bytes now, %d before" % (browser.js("return HEAPU8.length"), memory))


def names_and_messages(upload, saved, browser):
    browser.open("?clock=%d" % EPOCH, "the title")
    browser.keys(TO_MENU, "the menu")
    # Letters with accents keep their plain letters in a DOS name.
    path = os.path.join(upload, "ünïcödé wär.qmx")
    with open(path, "wb") as f:
        f.write(saved)
    browser.upload(path)
    wait_for(lambda: "is now" in browser.text("message"), "ünïcödé wär.qmx is put into the folder",
             lambda: browser.text("message"))
    check("UNICODEW.QMX" in browser.saves(), "ünïcödé wär.qmx is UNICODEW.QMX in the folder: the accents fold",
          browser.text("message"))
    check("load it with the System menu" in browser.text("message"), "a saved game is loaded with the System menu",
          browser.text("message"))
    browser.keys("{Esc}", "a key")
    check(browser.text("message") == "", "the next key takes the messages away", browser.text("message"))
    # Once the program has ended, the System menu is no more.
    browser.keys("{Alt-X}y{Enter}", "the program ended")
    check(browser.ended() and browser.text("message") == "", "the end page shows no message under it",
          browser.text("message"))
    path = os.path.join(upload, "after.qmx")
    with open(path, "wb") as f:
        f.write(saved)
    browser.upload(path)
    wait_for(lambda: "AFTER.QMX" in browser.text("message"), "a file put into the folder after the end",
             lambda: browser.text("message"))
    check("System menu" not in browser.text("message") or "start again" in browser.text("message"),
          "after the end the page says to start again to load it", browser.text("message"))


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


# A phone's screen, as DevTools emulates it: CSS pixels, three device pixels
# to each.
PORTRAIT, TALL, LANDSCAPE = (360, 740), (390, 844), (844, 390)
# The page in portrait at the attack's target picker, as the README shows it.
PHONE_PICTURE = os.path.join(tempfile.gettempdir(), "qmx-web-phone.png")

# The scripted game by touch alone: (keys, what comes after the step). A
# step's keys are tapped one by one on the page's keys, each once the
# program waits for it; "typed" types them on the device's own keyboard.
TOUCH_GAME = [
    ("{Enter}", None),                         # the title -> fog of war
    ("y", None), ("{Enter}", None),            # fog of war: yes
    ("12{Enter}", None), ("2{Enter}", None), ("3{Enter}", None), ("1{Enter}", None), ("1{Enter}", None),
    ("Ann", "typed"), ("{Enter}", None),       # the name, on the device's keyboard
    ("{Enter}", "more"),                       # the menu bar; every key, then fewer
    ("r{Enter}", None),                        # Recon from Ann's home ...
    ("{Down}{Left}{Left}{Left}{Enter}", None), # ... to Merak
    ("a{Enter}", None), ("20", None), ("{Enter}", "picture"),  # Attack with 20 ships ...
    ("{Down}{Down}{Left}{Enter}", LANDSCAPE),  # ... on Spica; the device turned
    ("t", None), ("{Enter}", None),            # turn 2
    ("t", None), ("{Enter}", None),            # the fights at Merak and Spica
    ("{Enter}", None), ("{Enter}", None),      # turn 3, the menu bar
    ("ss{Enter}", None), ("{Enter}", TALL),    # saved; the device turned again
    ("t", None), ("{Enter}", None),            # turn 4
    ("sl{Enter}", None), ("{Enter}", None),    # the game of turn 3 loaded
    ("r", None),                               # the picker, for a key held down
]

LAYOUT = """
function box(element) { var r = element.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; }
var screen = document.getElementById('screen');
var keys = Array.from(document.querySelectorAll('#keys button')).filter(function (b) {
  return b.getClientRects().length && getComputedStyle(b).visibility === 'visible';
});
return {picture: box(screen), pixels: [screen.width, screen.height], ratio: devicePixelRatio,
        view: [innerWidth, innerHeight], page: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
        keys: keys.map(function (b) { return [b.dataset.key || b.dataset.action].concat(box(b)); }),
        screen: document.getElementById('keys').dataset.screen};
"""


def emulate(driver, size):
    width, height = size
    orientation = {"type": "portraitPrimary", "angle": 0} if height > width else {"type": "landscapePrimary",
                                                                                   "angle": 90}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                  "deviceScaleFactor": 3, "mobile": True,
                                                                  "screenOrientation": orientation})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def inside(box, width, height):
    return box[0] >= -0.5 and box[1] >= -0.5 and box[2] <= width + 0.5 and box[3] <= height + 0.5


def overlap(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > 0.5 and min(a[3], b[3]) - max(a[1], b[1]) > 0.5


def check_layout(browser, what):
    """The picture wholly in the viewport, 4:3, as large as the viewport lets
    it be, with the pixels it shows; no key over it; no page to scroll."""
    layout = browser.js(LAYOUT)
    picture, (width, height) = layout["picture"], layout["view"]
    shown = (picture[2] - picture[0], picture[3] - picture[1])
    check(inside(picture, width, height), what + ": the picture lies wholly inside the viewport", str(layout))
    check(abs(shown[0] * 3 - shown[1] * 4) <= 4 and max(shown[0] / width, shown[1] / height) >= 0.95,
          what + ": the picture is 4:3, as wide or as high as the viewport", str(layout))
    check(all(abs(pixels - size * layout["ratio"]) < 0.5 for pixels, size in zip(layout["pixels"], shown)),
          what + ": the picture has the device's pixels it shows", str(layout))
    over = [key for key in layout["keys"] if overlap(key[1:], picture)]
    check(not over, what + ": no key lies over the picture", str(over))
    check(layout["page"][0] <= width and layout["page"][1] <= height, what + ": the page has nothing to scroll",
          str(layout))
    return layout


def touch(driver, x, y):
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def key_place(browser, name, what, scroll=False):
    """Where a finger touches the page's key `name`: it is shown, in the
    viewport, and nothing covers it (once the keys are scrolled to it)."""
    place = browser.js("""var name = arguments[0], b = Array.from(document.querySelectorAll('#keys button')).find(
          function (b) { return (b.dataset.key || b.dataset.action) === name; });
        if (!b || !b.getClientRects().length || getComputedStyle(b).visibility !== 'visible') return null;
        if (arguments[1]) b.scrollIntoView({block: 'nearest'});
        var r = b.getBoundingClientRect(), x = r.left + r.width / 2, y = r.top + r.height / 2;
        return [x, y, document.elementFromPoint(x, y) === b];""", name, scroll)
    if not (place and place[2]):
        check(False, "%s: the key %s is shown where a finger reaches it" % (what, name),
              "screen %s, keys %s" % (browser.js("return document.getElementById('keys').dataset.screen"),
                                      [key[0] for key in browser.js(LAYOUT)["keys"]]))
        raise Stuck()
    return place[:2]


def tap(browser, name, what, scroll=False):
    touch(browser.driver, *key_place(browser, name, what, scroll))


def script_keys(script):
    """The keys of a key script of the headless notation, by their names."""
    return [name or ("{" if text == "{{" else text) for text, name in re.findall(r"(\{\{|[^{])|\{([^}]*)\}", script)]


def tap_keys(browser, script, what):
    """Each key once the program waits for it: shown for the screen it is for."""
    for name in script_keys(script):
        browser.settle(what)
        tap(browser, name, what)
    browser.settle(what)


def type_on_device(browser, text, what):
    """The keyboard key opens the device's keyboard, which types `text` as a
    phone's does: a wrong last letter, an accent begun and given up, the
    keyboard's own delete, the right letter."""
    tap(browser, "keyboard", what)
    wait_for(lambda: browser.js("return document.activeElement && document.activeElement.id") == "typing",
             what + ": the keyboard key opens the device's keyboard",
             lambda: str(browser.js("return document.activeElement && document.activeElement.outerHTML")))
    driver = browser.driver
    driver.execute_cdp_cmd("Input.insertText", {"text": text[:-1] + "#"})
    driver.execute_cdp_cmd("Input.imeSetComposition", {"text": "\u00b4", "selectionStart": 1, "selectionEnd": 1})
    driver.execute_cdp_cmd("Input.imeSetComposition", {"text": "", "selectionStart": 0, "selectionEnd": 0})
    browser.js("document.execCommand('delete')")
    driver.execute_cdp_cmd("Input.insertText", {"text": text[-1]})
    browser.settle(what)


def test_touch(tool):
    server = Server(PAGE)
    try:
        for part in (functools.partial(game_by_touch, tool), functools.partial(client_by_touch, tool),
                     functools.partial(keys_on_request, tool)):
            try:
                part(server)
            except Stuck:
                pass
    finally:
        server.close()


def game_by_touch(tool, server):
    steps = [keys for keys, _ in TOUCH_GAME]
    headless = Headless(tool, steps)
    check(len(headless.screens) == len(steps) + 1, "the headless game gives one picture per step")
    browser = Browser(server, autoplay=False)
    try:
        emulate(browser.driver, PORTRAIT)
        browser.open("?clock=%d&capture" % EPOCH, "the title on a phone")
        expect_picture(browser, headless.screens[0], "the title on a phone")
        check_layout(browser, "the title, 360 x 740")
        for number, (keys, after) in enumerate(TOUCH_GAME, start=1):
            what = "touch step %d %r" % (number, keys)
            if after == "typed":
                type_on_device(browser, keys, what)
            else:
                tap_keys(browser, keys, what)
            expect_picture(browser, headless.screens[number], what)
            check_layout(browser, what)
            if TOUCH_GAME[number - 2][1] == "typed":
                check(browser.js("return document.activeElement && document.activeElement.id") != "typing",
                      "the device's keyboard closes once nothing is to be typed")
            if after == "more":
                every_key(browser, what)
            elif after == "picture":
                browser.driver.save_screenshot(PHONE_PICTURE)
            elif isinstance(after, tuple):
                emulate(browser.driver, after)
                turned = what + ", the device turned to %d x %d" % after
                expect_picture(browser, headless.screens[number], turned)
                check_layout(browser, turned)
        held_key(tool, browser, steps)
        check(browser.js("return Module.qmxTones") == headless.tones,
              "the page sounded the tones of the headless tone log")
        heard = audio_analysis.tones(played_samples(browser))
        problems = audio_analysis.compare(heard, headless.logged)
        check(heard and not problems, "the sound started with the first tap: Web Audio played the tones",
              "\n".join(problems))
    finally:
        browser.close()
        headless.close()


def every_key(browser, what):
    """"More" shows every key, each where a finger reaches it; "Fewer" the
    screen's own again."""
    screen_keys = [key[0] for key in browser.js(LAYOUT)["keys"]]
    tap(browser, "more", what)
    every = browser.js("return Array.from(document.querySelectorAll('#keys button')).map(function (b) {"
                       " return b.dataset.key || b.dataset.action; })")
    layout = check_layout(browser, what + ", every key")
    check(sorted(key[0] for key in layout["keys"]) == sorted(every), what + ": More shows every key",
          str(layout["keys"]))
    width, height = layout["view"]
    check(all(inside(key[1:], width, height) for key in layout["keys"]), what + ": every key is in the viewport",
          str(layout["keys"]))
    for name in every:
        key_place(browser, name, what + ", every key")
    tap(browser, "more", what)
    check([key[0] for key in browser.js(LAYOUT)["keys"]] == screen_keys, what + ": Fewer shows the screen's keys again")


def held_key(tool, browser, steps):
    """Down held on the map's picker, while the program takes its time over
    each key: it repeats, each repeat once the program waits for a key again."""
    browser.js("""window.held = [];
        var press = Module._qmx_touch_key, wait = Module.qmxWaitForKey;
        Module._qmx_touch_key = function () { held.push(Module.qmxWaiting); return press.apply(null, arguments); };
        Module.qmxWaitForKey = function (ms) {
          return new Promise(function (done) { setTimeout(function () { wait(ms).then(done); }, 300); });
        };""")
    x, y = key_place(browser, "Down", "the picker")
    driver = browser.driver
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    try:
        wait_for(lambda: len(browser.js("return held")) >= 4, "Down held down repeats",
                 lambda: str(browser.js("return held")))
    finally:
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
    browser.settle("Down let go")
    held = browser.js("return held")
    check(all(held), "each repeat of a held key waits until the program waits for a key again", str(held))
    moved = Headless(tool, steps + ["{Down}" * len(held)])
    expect_picture(browser, moved.screens[-1], "the marker moved once for each Down given")
    moved.close()


def ann_playing(games, screen):
    """A game of the fake server at Ann's turn, showing the screen: Ann,
    its creator, plays at the page; Bob is away. The game and Bob's link."""
    seat = games.new_game()
    seat.status.update(state="playing", you=1, keyboard=1, private=True, text="your turn",
                       seats=[{"slot": 1, "name": "Ann", "connected": True},
                              {"slot": 2, "name": "Bob", "connected": False}])
    seat.screen = fakeserver.screen_frames(screen)
    bob = games.origin + "/game/%s#%s" % (seat.id, "b" * 32)
    seat.seats = [{"slot": 1, "name": "Ann", "invitation": games.link(seat), "connected": True},
                  {"slot": 2, "name": "Bob", "invitation": bob, "connected": False}]
    return seat, bob


def client_by_touch(tool, _server):
    steps = [TO_MENU, "i"]
    headless = Headless(tool, steps)
    screens, _, _ = headless_run(tool, headless.dir, steps)
    games = fakeserver.FakeServer(files=PAGE)
    browser = Browser(games)
    try:
        seat, bob = ann_playing(games, screens[1])
        emulate(browser.driver, PORTRAIT)
        browser.driver.get(games.link(seat).replace("#", "?mute#"))
        browser.settle("the client on a phone")
        expect_picture(browser, headless.screens[1], "the server's menu bar on a phone")
        wait_for(lambda: "Bob: " + bob in browser.text("invitations"), "the creator sees the players' links",
                 lambda: browser.text("invitations"))
        layout = check_layout(browser, "the client, 360 x 740")
        check(layout["screen"] == "menu" and "t" in [key[0] for key in layout["keys"]],
              "the keys follow the server's menu bar", str(layout))
        boxes = browser.js("return ['status', 'invitations', 'bar'].concat(Array.from("
                           "document.querySelectorAll('#links code, #bar button'))).map("
                           "function (e) { e = typeof e === 'string' ? document.getElementById(e) : e;"
                           " if (!e.getClientRects().length) return null;"
                           " var r = e.getBoundingClientRect();"
                           " return [e.id || e.tagName, r.left, r.top, r.right, r.bottom, e.tagName]; })")
        width, height = layout["view"]
        wrong = [box for box in boxes if box and (not inside(box[1:5], width, height)
                                                  or overlap(box[1:5], layout["picture"])
                                                  or box[5] == "BUTTON" and box[4] - box[2] < 40)]
        check(not wrong and None not in boxes[:3], "the status, the players' links and the buttons (a finger high) "
              "are in the viewport, beside the picture", str(boxes))

        games.push(seat, fakeserver.screen_frames(screens[2])[1:])
        expect_picture(browser, headless.screens[2], "the server's Inspect popup")
        wait_for(lambda: browser.js("return document.getElementById('keys').dataset.screen") == "popup",
                 "the keys follow the server's popup", lambda: str(browser.js(LAYOUT)))

        # Every key, tapped and then typed on a keyboard, gives the server the same keys.
        tap(browser, "more", "every key")
        names = browser.js("return Array.from(document.querySelectorAll('#keys button[data-key]')).map("
                           "function (b) { return b.dataset.key; })")
        for name in names:
            tap(browser, name, "every key tapped", scroll=True)
        check(games.wait(lambda: len(seat.received) >= len(names), "the tapped keys"), "the tapped keys are sent")
        with games.lock:
            tapped = seat.received[:]
            del seat.received[:]
        key_actions(browser.driver, "".join(name if len(name) == 1 else "{%s}" % name for name in names))
        check(games.wait(lambda: len(seat.received) >= len(names), "the typed keys"), "the typed keys are sent")
        check(tapped == seat.received, "each key tapped gives what the same key of a keyboard gives",
              "%s\ntapped: %s\ntyped:  %s" % (names, tapped, seat.received))
    finally:
        browser.close()
        games.stop()
        headless.close()


def keys_on_request(tool, server):
    """On a computer without a touch screen the keys are hidden; the page's
    button shows them, and the page remembers it."""
    steps = ["{Enter}"]
    headless = Headless(tool, steps)
    browser = Browser(server)
    shown = "return document.getElementById('keys').getClientRects().length > 0"
    try:
        browser.open("?clock=%d" % EPOCH, "a computer")
        check(not browser.js(shown) and browser.text("touchKeys") == "Touch keys: off",
              "a computer without a touch screen shows no touch keys")
        browser.driver.find_element(By.ID, "touchKeys").click()
        check(browser.js(shown), "the page's button shows the touch keys")
        browser.open("?clock=%d" % EPOCH, "reloaded")
        check(browser.js(shown), "the page remembers that the player asked for them")
        layout = browser.js(LAYOUT)
        check(not any(overlap(key[1:], layout["picture"]) for key in layout["keys"]), "no key lies over the picture",
              str(layout))
        browser.driver.find_element(By.CSS_SELECTOR, "#keys button[data-key=Enter]").click()
        browser.settle("Enter clicked")
        expect_picture(browser, headless.screens[1], "a key clicked with the mouse")
        browser.driver.find_element(By.ID, "touchKeys").click()
        check(not browser.js(shown), "the button hides them again")
    finally:
        browser.close()
        headless.close()


def test_client(tool):
    steps = [TO_MENU, "is{Enter}"]
    headless = Headless(tool, steps)
    screens, _, _ = headless_run(tool, headless.dir, steps)
    games = fakeserver.FakeServer(files=PAGE)
    browser = Browser(games)
    try:
        seat, bob = ann_playing(games, screens[1])
        seat.spectate = games.origin + "/game/%s#%s" % (seat.id, "c" * 32)
        # What the page's address adds after its name is the page's own.
        browser.driver.get(games.link(seat).replace("#", "?mute#"))
        browser.settle("the client")
        expect_picture(browser, headless.screens[1], "the server's screen")
        wait_for(lambda: browser.text("status") == "your turn — Ann (you), Bob (away)", "the status beside the picture",
                 lambda: browser.text("status"))
        wait_for(lambda: "Bob: " + bob in browser.text("invitations") and
                 "Spectators: " + seat.spectate in browser.text("invitations"),
                 "the creator sees the players' and the spectators' links", lambda: browser.text("invitations"))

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

        # A page that watches (the replay of a game that is over) sends no
        # key, and Ctrl-Break leaves it.
        watch = games.new_game()
        watch.token = "replay"
        watch.status.update(state="over", you=None, watching=True, text="a replay of the game", watchers=0,
                            seats=[{"slot": 1, "name": "Ann", "connected": False}])
        watch.screen = fakeserver.screen_frames(screens[1])
        browser.driver.get(games.link(watch))
        browser.settle("the replay")
        expect_picture(browser, headless.screens[1], "the replay's screen")
        wait_for(lambda: browser.text("status") == "watching — a replay of the game — Ann (away)",
                 "the status of a page that watches", lambda: browser.text("status"))
        browser.keys("x{Enter}{Ctrl-Break}", "keys typed while watching")
        wait_for(browser.ended, "Ctrl-Break leaves a page that watches", lambda: browser.text("message"))
        check(watch.received == [], "a page that watches sends no key", repr(watch.received))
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
    if len(sys.argv) != 4 or sys.argv[1] not in ("build", "play", "shell", "replay", "folder", "page", "touch",
                                                 "client"):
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
        elif sys.argv[1] == "folder":
            test_folder(tool)
        elif sys.argv[1] == "page":
            test_page(tool)
        elif sys.argv[1] == "touch":
            test_touch(tool)
        elif sys.argv[1] == "client":
            test_client(tool)
        else:
            test_shell(tool)
    except Stuck:
        pass
    return report()


if __name__ == "__main__":
    sys.exit(main())
