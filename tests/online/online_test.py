#!/usr/bin/env python3
"""Online play end to end: the real game server (quelmordanix-server) on
127.0.0.1 with a data folder of its own, running the real game program
(quelmordanix-remote), played by the real clients: the page in headless
Chromium, the terminal program (quelmordanix --join) in tmux, and a spy, a
WebSocket of the test's own. The same game is first played at one screen
on the headless machine (qmx-online-reference): four humans and a computer
player with fog of war, each human giving real orders (a report, a recon
ship and an attack through the map's picker) for a few turns, a save, the
quit. Every key of it is then played at the real client of the player who
holds the keyboard, once that client shows the page the game waited on at
one screen: the cells, colours and cursor of the tmux pane, the canvas of
the page against the rasteriser's picture.

  front page   "New game" on the server's front page opens the page of a
               new game, which plays the setup; the players' links show
               beside the picture, and quelmordanix --seats prints the same.
  seats        Ann plays in the page, Bob and Cid in tmux, Dan is the spy.
               Whenever the keyboard changes hands, every seat shows what
               it may see: its own orders in private, else the public page,
               and the status line says whose turn it is.
  privacy      The spy records every frame it is sent. Every run of cells is
               one that a page of the one-screen game shown to every player
               (or to Dan alone) holds at that place, the spy's whole
               screen at the end of each burst (a tone, a status) and at
               every wait is one of those pages, and it hears the tones of
               every player and Dan's own, no other.
  wrong seat   Keys and Ctrl-C of seats that do not hold the keyboard, on a
               player's orders and on a hand-over message, change nothing:
               the game goes on to the one-screen game's pages and save.
  come back    Bob's pane killed in his orders and his client started again,
               the page's tab closed and the link opened in a new one, the
               page left for another address and back: each shows its whole
               screen at once, and the others' status lines say who was
               away meanwhile. Ann's link opened in a second tab of the
               browser, in her orders, takes her seat over at once (a game
               server's page holds no lock on the browser's saved games);
               the first tab says so.
  server down  The server killed (SIGKILL) in Cid's orders: every client
               says "connection lost — reconnecting"; the server started
               again on the same port brings the game back from its journal,
               and every client shows its screen as it was and plays on.
  the end      The game saved on the way (System, Save) is, in the server's
               game folder, the bytes the one-screen game saved; the quit
               ends every client, the terminals restored.

The game's program seeds its random numbers from the clock. The test runs
it through a small script of its own (the server's --game-program) that
starts quelmordanix-remote under libfaketime at a fixed clock, the clock
the one-screen game is given: nothing of the server or the program changes
for it.

Usage: online_test.py SERVER REMOTE QUELMORDANIX QMX-ONLINE-REFERENCE SOURCE-DIR
Exit status 77: tmux, libfaketime, Chromium, chromedriver, Selenium, PIL,
python3-websocket or the built page is missing.
"""
import contextlib
import json
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("..", "../e2e", "../web", "../server", "../sdlwindow"):
    sys.path.insert(0, os.path.join(HERE, folder))
from tmuxpane import Stuck, check, report  # noqa: E402
from tmux_e2e import CLOCK, EPOCH, Screen, expect_screen, faketime_library  # noqa: E402
from client_e2e import ClientPane  # noqa: E402
import fakeserver  # noqa: E402

try:
    import websocket
    import serverlib
    from PIL import Image
    from browser_test import Browser, key_actions, wait_for
    from window_e2e import cell_differences
    from selenium.webdriver.common.by import By
except ImportError:
    websocket = None

TIMEOUT = 20.0
ANN, BOB, CID, DAN = 1, 2, 3, 4
NAMES = {ANN: "Ann", BOB: "Bob", CID: "Cid", DAN: "Dan"}
# The links beside the creator's picture, as --seats prints them.
LINKS = [NAMES[slot] for slot in NAMES] + ["Spectators"]
RECONNECTING = "connection lost — reconnecting"
GLYPHS = {code: glyph for glyph, code in fakeserver.CP437.items()}


# ------------------------------------------------------------------ the one-screen game

class Page:
    """A screen as a player sees it: the cells as video memory holds them,
    the cursor and the mode."""

    def __init__(self, words):
        self.mode, self.row, self.column, self.start, self.end = (int(w) for w in words[:5])
        self.cells = bytes.fromhex(words[5])
        self.key = (self.cells, self.row, self.column, self.start, self.end, self.mode)

    def screen(self, name):
        """The page as tmux_e2e's Screen, which a pane is compared with."""
        screen = Screen.__new__(Screen)
        screen.name = name
        shown = not self.start & 0x20 and 0 <= self.row < 25 and 0 <= self.column < 80
        screen.cursor = (shown, self.row, self.column)
        screen.text = ["".join(GLYPHS[self.cells[2 * (80 * row + column)]] for column in range(80))
                       for row in range(25)]
        screen.attributes = [[self.cells[2 * (80 * row + column) + 1] for column in range(80)] for row in range(25)]
        return screen

    def row_text(self, row):
        return "".join(GLYPHS[self.cells[2 * (80 * row + column)]] for column in range(80)).rstrip()


class Wait:
    def __init__(self, words):
        self.slot, self.private, self.key, self.page, self.public = (int(w) for w in words[:5])
        self.name = words[5]

    def view(self, slot):
        """The page that the seat of this slot holds at this wait."""
        return self.page if slot == self.slot or not self.private else self.public


class Reference:
    def __init__(self, tool, folder):
        run = subprocess.run([tool, str(EPOCH), folder, str(ANN)], capture_output=True, text=True)
        if run.returncode != 0:
            raise RuntimeError("qmx-online-reference failed: " + run.stderr)
        self.folder = folder
        self.pages, self.waits, self.public, self.private, self.tones = {}, [], set(), {}, []
        with open(os.path.join(folder, "reference.txt")) as f:
            for line in f:
                # A key's name ends the line, and may be a space.
                kind, *words = line.rstrip("\n").split(" ", 6 if line.startswith("wait ") else -1)
                if kind == "page":
                    self.pages[int(words[0])] = Page(words[1:])
                elif kind == "wait":
                    self.waits.append(Wait(words))
                elif kind == "public":
                    self.public.add(int(words[0]))
                elif kind == "private":
                    self.private.setdefault(int(words[0]), set()).add(int(words[1]))
                elif kind == "tone":
                    self.tones.append(tuple(int(w) for w in words))
                elif kind == "status":
                    self.status = int(words[0])
        with open(os.path.join(folder, "QUELMORD.QMX"), "rb") as f:
            self.saved = f.read()
        self.pictures = {}

    def picture(self, page):
        """The rasteriser's picture of a page in both phases of the blink."""
        if page not in self.pictures:
            base = os.path.join(self.folder, "page-%d" % page)
            self.pictures[page] = tuple(Image.open(base + end).convert("RGB") for end in (".png", "-hidden.png"))
        return self.pictures[page]

    def turns(self, slot):
        """The waits of each of the player's private turns, as lists of indices."""
        turns, current = [], None
        for i, wait in enumerate(self.waits):
            if wait.slot == slot and wait.private:
                if current is None:
                    current = []
                    turns.append(current)
                current.append(i)
            else:
                current = None
        return turns


def status_line(wait, slot, away=()):
    """The status a seat shows at a wait, every player there but those away."""
    if wait.slot == slot:
        text = "your turn"
    elif wait.private:
        text = NAMES[wait.slot] + " is giving orders"
    else:
        text = "waiting for " + NAMES[wait.slot]
    seats = ", ".join(NAMES[s] + (" (you)" if s == slot else "") + (" (away)" if s in away else "") for s in NAMES)
    return text + " — " + seats


# ------------------------------------------------------------------ the server

class GameServer:
    """The real server on 127.0.0.1, running the game program under the
    fixed clock; started again on the port it had."""

    def __init__(self, binaries, scratch, web):
        self.binary, remote = binaries
        self.web = web
        self.data = os.path.join(scratch, "data")
        # The game program, under libfaketime at the one-screen game's clock;
        # the server gives it an environment of nothing but PATH.
        self.program = os.path.join(scratch, "remote-at-fixed-clock")
        with open(self.program, "w") as f:
            f.write("#!/bin/sh\nLD_PRELOAD='%s' FAKETIME='%s' FAKETIME_DONT_FAKE_MONOTONIC=1 TZ=UTC exec '%s' \"$@\"\n"
                    % (faketime_library(), CLOCK, remote))
        os.chmod(self.program, os.stat(self.program).st_mode | stat.S_IXUSR)
        self.server = serverlib.Server(self.binary, self.program, self.data, web=web)

    @property
    def origin(self):
        return "http://" + self.server.address

    def kill(self):
        self.server.process.kill()
        self.server.process.wait()

    def start_again(self):
        self.server = serverlib.Server(self.binary, self.program, self.data, web=self.web,
                                       listen=self.server.address)

    def game_folder(self, game):
        return os.path.join(self.data, "games", game, "folder")

    def stop(self):
        self.server.stop()


# ------------------------------------------------------------------ the seats

class TerminalSeat:
    """A seat played with quelmordanix --join LINK in a tmux pane of its own,
    one row taller than the picture for the status line."""

    def __init__(self, game, link):
        self.game, self.link = game, link
        self.start()

    def start(self):
        self.pane = ClientPane()
        self.run = self.pane.start("%s --join '%s'" % (self.game, self.link))

    def expect(self, reference, page, what):
        expect_screen(self.pane, reference.pages[page].screen(what), what)

    def press(self, name, code):
        self.pane.send(name)

    def status(self):
        return self.pane.status_line()

    def kill(self):
        """The terminal goes away: its tmux server is killed."""
        self.pane.close()

    def finish(self, status, what):
        self.pane.finish(self.run, status, what)

    def close(self):
        self.pane.close()


class PageSeat:
    """A seat played in the page, in headless Chromium, which keeps a blank
    tab of its own open beside it."""

    def __init__(self, browser):
        self.browser = browser
        page = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        self.spare = self.driver.current_window_handle
        self.driver.switch_to.window(page)

    @property
    def driver(self):
        return self.browser.driver

    def expect(self, reference, page, what):
        shown, hidden = reference.picture(page)
        end = time.monotonic() + TIMEOUT
        while True:
            got = self.browser.picture()
            if got.tobytes() in (shown.tobytes(), hidden.tobytes()) or not cell_differences(got, shown, hidden):
                return
            if time.monotonic() > end:
                path = os.path.join(tempfile.gettempdir(), "qmx-online-%s.png" % "".join(
                    c if c.isalnum() else "-" for c in what)[:60])
                got.save(path)
                found = cell_differences(got, shown, hidden)
                check(False, "%s: the canvas is not the headless picture" % what,
                      "%d cells differ, first %s; the canvas is in %s\nheadless:\n%s"
                      % (len(found), found[:6], path, "\n".join(reference.pages[page].row_text(r) for r in range(25))))
                raise Stuck()
            time.sleep(0.03)

    def press(self, name, code):
        key_actions(self.driver, name)

    def status(self):
        return self.browser.text("status")

    def links(self):
        """The players' links beside the picture: {name: link}."""
        items = self.driver.find_elements(By.CSS_SELECTOR, "#links li")
        return dict(item.text.split(": ", 1) for item in items)

    def leave(self):
        """The page is left for another address."""
        self.driver.get("about:blank")

    def back(self):
        self.driver.back()

    def close(self):
        """The page's tab is closed."""
        self.driver.close()
        self.driver.switch_to.window(self.spare)

    def open(self, link):
        """The link in a new tab."""
        self.driver.switch_to.new_window("tab")
        self.driver.get(link)

    def move(self, reference, page, link, what):
        """The link opened in a second tab of the browser, which takes the
        seat over at once; the first one says so, and is closed."""
        first = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        self.driver.get(link)
        self.expect(reference, page, what)
        second = self.driver.current_window_handle
        self.driver.switch_to.window(first)
        said = lambda: self.browser.text("endedError")  # noqa: E731
        wait_for(lambda: "this seat was taken over by another connection" in said(), what + ": the first tab says so",
                 said)
        self.driver.close()
        self.driver.switch_to.window(second)


class Spy(threading.Thread):
    """A seat's own WebSocket, Dan's: it plays his turns, records every frame
    it is sent, keeps the screen they make, and checks on the way that
    nothing of it comes from another player's orders. It joins again by
    itself when the connection drops."""

    def __init__(self, origin, link, reference):
        super().__init__(daemon=True)
        self.url = origin.replace("http://", "ws://") + "/api/games/%s/play" % link.split("/game/")[1].split("#")[0]
        self.token = link.split("#")[1]
        allowed = reference.public | reference.private.get(DAN, set())
        self.allowed = {reference.pages[page].key for page in allowed}
        self.allowed_cells = [reference.pages[page].cells for page in allowed]
        self.lock = threading.Condition()
        self.received = []
        self.tones = []
        self.failures = []
        self.joins = 0
        self.connected = False
        self.ended = None
        self.closed = None
        self.status = None
        self.ws = None
        self.stopping = False
        self.unseen()
        self.start()

    def unseen(self):
        self.cells = None
        self.cursor = None
        self.mode = None

    def screen(self):
        return (bytes(self.cells), *self.cursor, self.mode) if self.cells is not None and self.cursor else None

    def fail(self, what):
        if len(self.failures) < 5:
            self.failures.append(what)

    def burst_ended(self, where):
        screen = self.screen()
        if screen is not None and screen not in self.allowed:
            rows = (bytes(screen[0][2 * 80 * row:2 * 80 * (row + 1):2]).decode("cp437") for row in range(25))
            self.fail("at %s (frame %d) its screen is no page of the one-screen game shown to every player "
                      "(the cursor %r, mode %d):\n%s" % (where, len(self.received), screen[1:5], screen[5],
                                                         "\n".join(rows)))

    def take(self, data):
        kind = data[0]
        if kind == 1:
            first, count = struct.unpack("<HH", data[1:5])
            cells = data[5:]
            at = slice(2 * first, 2 * (first + count))
            if not any(page[at] == cells for page in self.allowed_cells):
                self.fail("cells %d to %d, %r, are in no page shown to every player"
                          % (first, first + count - 1, bytes(cells[::2]).decode("cp437")))
            if self.cells is not None:
                self.cells[at] = cells
        elif kind == 2:
            self.cursor = struct.unpack("<hhBB", data[1:])
        elif kind == 3:
            self.mode = data[1]
            self.cells = bytearray(b" \x07" * 2000)
        elif kind == 4:
            self.burst_ended("a tone")
            self.tones.append(struct.unpack("<HH", data[1:]))
        elif kind == 8:
            status, size = struct.unpack("<iH", data[1:7])
            self.ended = (status, data[7:7 + size].decode())
        elif kind == 16:
            self.burst_ended("a status")
            (size,) = struct.unpack("<H", data[1:3])
            self.status = json.loads(data[3:3 + size])
        else:
            self.fail("a frame of kind %d" % kind)

    def run(self):
        retry = 0.25
        while not self.stopping:
            try:
                ws = websocket.create_connection(self.url, timeout=TIMEOUT)
            except OSError:
                time.sleep(retry)
                retry = min(2 * retry, 2.0)
                continue
            retry = 0.25
            raw = self.token.encode()
            ws.send_binary(bytes([17]) + struct.pack("<H", len(raw)) + raw)
            with self.lock:
                self.ws = ws
                self.joins += 1
                self.connected = True
                # A new connection is sent the whole screen.
                self.unseen()
                self.lock.notify_all()
            code = self.listen(ws)
            with self.lock:
                self.connected = False
                self.ws = None
                self.lock.notify_all()
            if code not in (None, 1006, 1012):
                return

    def listen(self, ws):
        """Frames until the connection ends: the close code, None if it dropped."""
        while True:
            try:
                opcode, data = ws.recv_data(control_frame=True)
            except websocket.WebSocketTimeoutException:
                if self.stopping:
                    return 1000
                continue
            except (OSError, websocket.WebSocketException):
                return None
            if opcode == websocket.ABNF.OPCODE_CLOSE:
                code = struct.unpack(">H", data[:2])[0] if len(data) >= 2 else None
                ws.shutdown()
                with self.lock:
                    self.closed = code
                return code
            if opcode != websocket.ABNF.OPCODE_BINARY:
                continue
            with self.lock:
                self.received.append(bytes(data))
                self.take(bytes(data))
                self.lock.notify_all()

    def until(self, condition, what):
        end = time.monotonic() + TIMEOUT
        with self.lock:
            while not condition():
                left = end - time.monotonic()
                if left <= 0:
                    check(False, "the spy: " + what)
                    raise Stuck()
                self.lock.wait(left)

    def expect(self, reference, page, what):
        wanted = reference.pages[page].key
        self.until(lambda: self.screen() == wanted, what + ": the spy's screen")
        with self.lock:
            self.burst_ended(what)

    def press(self, name, code):
        with self.lock:
            ws = self.ws
        if ws:
            ws.send_binary(bytes([32]) + struct.pack("<H", code))

    def close(self):
        self.stopping = True
        with self.lock:
            ws = self.ws
        if ws:
            try:
                ws.close()
            except (OSError, websocket.WebSocketException):
                pass


# ------------------------------------------------------------------ the game

class Game:
    def __init__(self, reference, seats):
        self.reference = reference
        self.seats = seats  # slot: seat; slot 0, the creator's, is Ann's

    def seat(self, slot):
        return self.seats[slot or ANN]

    def expect_views(self, i, slots, what):
        """Every seat of these slots shows what it may see at wait i."""
        wait = self.reference.waits[i]
        for slot in slots:
            self.seat(slot).expect(self.reference, wait.view(slot), "%s, %s's view" % (what, NAMES[slot]))

    def expect_statuses(self, i, what, away=()):
        wait = self.reference.waits[i]
        for slot in (ANN, BOB, CID):
            if slot in away:
                continue
            line = status_line(wait, slot, away)
            seat = self.seat(slot)
            wait_for(lambda: seat.status() == line, "%s: %s's status line says %r" % (what, NAMES[slot], line),
                     seat.status)
        line = status_line(wait, DAN)
        spy = self.seat(DAN)
        spy.until(lambda: spy.status and spy.status["text"] == line.split(" — ")[0],
                  "%s: the status says %r" % (what, line))


def wrong_keys(game, i):
    """Keys and Ctrl-C from every seat but the keyboard's holder."""
    holder = game.reference.waits[i].slot
    for slot in (ANN, BOB, CID, DAN):
        if slot == holder:
            continue
        seat = game.seat(slot)
        seat.press("t", 0x1474)
        if isinstance(seat, TerminalSeat):
            seat.pane.keys("C-c")


def play(game, first, events):
    """Plays the one-screen game's keys from wait `first` on, each at the
    client of the keyboard's holder once it shows the page of that wait;
    events[i] runs at wait i, before its key."""
    waits = game.reference.waits
    for i in range(first, len(waits)):
        wait = waits[i]
        what = "wait %d (%s, key %s)" % (i, NAMES.get(wait.slot, "the creator"), wait.name)
        changed = i == first or (waits[i - 1].slot, waits[i - 1].private) != (wait.slot, wait.private)
        ending = i + 1 < len(waits) and (waits[i + 1].slot, waits[i + 1].private) != (wait.slot, wait.private)
        if changed or ending:
            game.expect_views(i, (ANN, BOB, CID, DAN), what)
        elif waits[i - 1].view(wait.slot) != wait.view(wait.slot):
            game.seat(wait.slot).expect(game.reference, wait.view(wait.slot), what)
        # else the key before changed nothing that the holder's client shows:
        # there is no telling when the game has taken it.
        if changed:
            game.expect_statuses(i, what)
        if i in events:
            events[i](i)
        game.seat(wait.slot).press(wait.name, wait.key)


def test(binaries, source):
    server_binary, remote, client, tool = binaries
    with contextlib.ExitStack() as cleanup:
        scratch = tempfile.mkdtemp(prefix="qmx-online-")
        cleanup.callback(shutil.rmtree, scratch, ignore_errors=True)
        reference = Reference(tool, scratch)
        check(reference.status == 0, "the one-screen game ends with status 0")
        server = GameServer((server_binary, remote), scratch, os.path.join(source, "build", "web"))
        cleanup.callback(server.stop)
        browser = Browser(server)
        cleanup.callback(browser.close)
        seats = {}
        cleanup.callback(lambda: [seats[slot].close() for slot in (BOB, CID, DAN) if slot in seats])
        play_it(reference, server, browser, seats, client)


def play_it(reference, server, browser, seats, client):
    """The game played through, from the front page to its end."""
    # The front page's New game: the page of the new game, its creator's.
    browser.driver.get(server.origin + "/")
    browser.driver.find_element(By.ID, "new").click()
    wait_for(lambda: "/game/" in browser.driver.current_url, "New game opens the game's page",
             lambda: browser.driver.current_url)
    creator = browser.driver.current_url
    game_id = creator.split("/game/")[1].split("#")[0]
    page = PageSeat(browser)
    seats[ANN] = page
    game = Game(reference, seats)
    setup_end = next(i for i, w in enumerate(reference.waits) if w.slot)
    wait_for(lambda: page.status() == "the setup", "the creator's status: the setup", page.status)
    # The setup, played by the creator.
    for i in range(setup_end):
        page.expect(reference, reference.waits[i].page, "the setup, wait %d" % i)
        page.press(reference.waits[i].name, reference.waits[i].key)
    page.expect(reference, reference.waits[setup_end].page, "the setup is over")

    # The players' links, beside the picture and from --seats.
    wait_for(lambda: list(page.links()) == LINKS, "the players' links beside the picture",
             lambda: repr(page.links()))
    links = page.links()
    check(links["Ann"] == creator, "the creator's own link is the first player's", repr(links))
    listed = subprocess.run([client, "--seats", creator], capture_output=True, text=True, timeout=TIMEOUT)
    check(listed.returncode == 0 and listed.stdout == "".join("%s: %s\n" % (name, links[name]) for name in LINKS),
          "--seats prints the links the page shows", listed.stdout + listed.stderr)

    seats[BOB] = TerminalSeat(client, links["Bob"])
    seats[CID] = TerminalSeat(client, links["Cid"])
    seats[DAN] = Spy(server.origin, links["Dan"], reference)

    # The moments of the game where something happens besides its keys.
    waits = reference.waits
    bob, cid, ann = reference.turns(BOB), reference.turns(CID), reference.turns(ANN)

    def handover(slot, turn):
        """The wait of the hand-over message before this turn."""
        return next(i for i in range(turn[0], -1, -1) if waits[i].slot == slot and not waits[i].private)

    def bob_comes_back(i):
        seats[BOB].kill()
        game.expect_statuses(i, "Bob's terminal gone", away={BOB})
        seats[BOB].start()
        seats[BOB].expect(reference, waits[i].view(BOB), "Bob's client started again, at once")
        game.expect_statuses(i, "Bob's client started again")

    def ann_comes_back(i):
        page.close()
        game.expect_statuses(i, "Ann's tab closed", away={ANN})
        page.open(creator)
        page.expect(reference, waits[i].view(ANN), "Ann's link opened again, at once")
        game.expect_statuses(i, "Ann's link opened again")
        wait_for(lambda: list(page.links()) == LINKS, "the players' links beside the picture again",
                 lambda: repr(page.links()))

    def ann_goes_and_returns(i):
        page.leave()
        game.expect_statuses(i, "Ann's page left for another", away={ANN})
        page.back()
        page.expect(reference, waits[i].view(ANN), "Ann's page back")
        game.expect_statuses(i, "Ann's page back")

    def ann_moves(i):
        page.move(reference, waits[i].view(ANN), creator, "Ann's link in a second tab")
        game.expect_statuses(i, "Ann's link in a second tab")

    def server_killed(i):
        server.kill()
        for slot in (ANN, BOB, CID):
            seat = seats[slot]
            wait_for(lambda: seat.status() == RECONNECTING, "the server killed: %s's client says so"
                     % NAMES[slot], seat.status)
        server.start_again()
        # Each client back has said so on its status line, or joined again.
        spy = seats[DAN]
        spy.until(lambda: spy.joins == 2 and spy.connected, "the server back: the spy joins again")
        game.expect_statuses(i, "the server back")
        game.expect_views(i, (ANN, BOB, CID, DAN), "the server back")

    events = {
        ann[0][2]: lambda i: wrong_keys(game, i),
        handover(BOB, bob[1]): lambda i: wrong_keys(game, i),
        bob[1][4]: bob_comes_back,
        bob[0][3]: ann_goes_and_returns,
        cid[0][2]: ann_comes_back,
        ann[1][3]: ann_moves,
        cid[1][3]: server_killed,
    }
    play(game, setup_end, events)

    # The end: every client ends, the game is over at the server.
    for slot in (BOB, CID):
        seats[slot].finish(0, "the game's end at %s's terminal" % NAMES[slot])
    wait_for(browser.ended, "the game's end ends the page's program", lambda: browser.text("message"))
    spy = seats[DAN]
    spy.until(lambda: spy.ended == (0, "") and spy.closed == 1000 and not spy.connected,
              "the game's end, then the close")
    with open(os.path.join(server.game_folder(game_id), "QUELMORD.QMX"), "rb") as f:
        check(f.read() == reference.saved, "the game saved at the server is the one-screen game's save")
    status, described = server.server.describe(game_id, creator.split("#")[1])
    check(status == 200 and described["state"] == "over" and described["end"]["status"] == 0,
          "the server tells the game is over", repr(described))
    for failure in spy.failures:
        check(False, "the spy: " + failure)
    # The spy joined at the first hand-over message, which had beeped.
    heard = [(hz, ms) for waits_before, slot, private, hz, ms in reference.tones
             if waits_before > setup_end and (not private or slot == DAN)]
    check(spy.tones == heard, "the spy heard the tones of every player and Dan's own, no other: %d, not %d"
          % (len(spy.tones), len(heard)))
    check(spy.joins == 2, "the spy joined again once, after the server came back: %d joins" % spy.joins)


def main(argv):
    if len(argv) != 6:
        print(__doc__)
        return 2
    binaries = [os.path.abspath(path) for path in argv[1:5]]
    source = os.path.abspath(argv[5])
    missing = [name for name, there in (
        ("tmux", shutil.which("tmux")), ("libfaketime", faketime_library()), ("chromium", shutil.which("chromium")),
        ("chromedriver", os.path.exists("/usr/bin/chromedriver")),
        ("Selenium, PIL or python3-websocket", websocket is not None),
        ("the page (build/web)", os.path.exists(os.path.join(source, "build", "web", "quelmordanix.wasm"))))
        if not there]
    if missing:
        print("missing: %s: skipped" % ", ".join(missing))
        return 77
    try:
        test(binaries, source)
    except Stuck:
        pass
    return report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
