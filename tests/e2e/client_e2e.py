#!/usr/bin/env python3
"""The terminal program as the client of a game server (--join), against a
small server of our own (tests/fakeserver.py), in a real terminal (tmux).
The screens the server sends are headless screens of qmx-script, and the
pane must show them cell for cell.

  play    the server's screen and status (on the row below the picture, and
          in the terminal's title); the keys typed, Ctrl-C and Ctrl-\\ sent
          as frames; a screen pushed, and a burst of frames larger than the
          client holds, none lost; the connection dropped and the server
          down for a while: "reconnecting", then the whole screen again as
          the server has it; the server restarting (1012); the game's end
          ends the client with its status and message, the terminal as it
          was.
  links   a server's /new link makes a game and prints its link first;
          --seats prints the players' links and the spectators'; a wrong
          token, a server that is not there, a seat taken over (4001) and
          SIGTERM end the client
          with a message and the terminal as it was; over TLS the server's
          certificate must be trusted (--trust), or nothing is joined.

Usage: client_e2e.py play|links QUELMORDANIX QMX-SCRIPT
Exit status 77: tmux or openssl is not installed.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, ".."))
import fakeserver  # noqa: E402
from tmux_e2e import GamePane, expect_screen, headless_run  # noqa: E402
from tmuxpane import Stuck, check, report  # noqa: E402

TO_MENU = "{Enter}" * 9
SEATS = [{"slot": 1, "name": "Ann", "connected": True}, {"slot": 2, "name": "Bob", "connected": False}]
LINE = "Ann is giving orders — Ann (you), Bob (away)"
RECONNECTING = "connection lost — reconnecting"

# Keys as the keyboard BIOS gives them: x, Enter, F1, Up; then Ctrl-C and Ctrl-Break.
TYPED = [("key", 0x2D78), ("key", 0x1C0D), ("key", 0x3B00), ("key", 0x4800), ("break", 0), ("break", 1)]


def headless_screens(tool):
    """The title, the menu bar and a report of a new game, as the headless machine shows them."""
    workdir = tempfile.mkdtemp(prefix="qmx-client-headless-")
    try:
        screens, _, _ = headless_run(tool, workdir, [TO_MENU, "is{Enter}"])
        return screens
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


class ClientPane(GamePane):
    """A pane one row taller than the picture, so that the status line has its row."""

    def __init__(self):
        super().__init__()
        self.resize(80, 26)

    def status_line(self):
        lines = self.text().split("\n")
        return lines[25].rstrip() if len(lines) > 25 else ""

    def title(self):
        return self.tmux("display", "-p", "-t", "t", "#{pane_title}").strip()

    def expect_status(self, line, what):
        self.wait_for(line, what)
        check(self.status_line() == line, what + ": on the row below the picture", self.text())


def join_command(game, link, *options):
    return "%s %s --join '%s'" % (game, " ".join(options), link)


def test_play(game, tool):
    screens = headless_screens(tool)
    server = fakeserver.FakeServer()
    pane = ClientPane()
    try:
        seat = server.new_game()
        seat.status.update(state="playing", you=1, keyboard=1, private=True, seats=SEATS, text="Ann is giving orders")
        seat.screen = fakeserver.screen_frames(screens[1])
        run = pane.start(join_command(game, server.link(seat)))
        expect_screen(pane, screens[1], "the server's screen")
        pane.expect_status(LINE, "the status")
        check(pane.title() == "Quelmordanix: " + LINE, "the status in the terminal's title", pane.title())

        pane.send("x{Enter}{F1}{Up}")
        pane.keys("C-c")
        pane.keys("C-\\")
        check(server.wait(lambda: len(seat.received) >= len(TYPED), "keys"), "the keys reach the server")
        check(seat.received == TYPED, "keys and breaks go as frames, in order", repr(seat.received))

        # A screen of the game as it changes, and a tone.
        server.push(seat, fakeserver.screen_frames(screens[2])[1:] + [fakeserver.tone(440, 50)])
        expect_screen(pane, screens[2], "a screen pushed")
        # More frames than the client holds while it sleeps through tones:
        # the menu's screen again a cell at a time, none lost.
        _, whole, place = fakeserver.screen_frames(screens[1])
        burst = []
        for cell in range(2000):
            burst.append(fakeserver.video(cell, whole[5 + 2 * cell:7 + 2 * cell]))
            if cell % 4 == 0:
                burst.append(fakeserver.tone(0, 1))
        server.push(seat, burst + [place])
        expect_screen(pane, screens[1], "a burst of frames")

        # The connection drops, and the server is down for a while: its
        # game goes on meanwhile, and the whole screen comes on the new join.
        with server.lock:
            seat.accepting = False
            seat.screen = fakeserver.screen_frames(screens[0])
            seat.status.update(text="waiting for Bob")
        server.drop(seat)
        pane.expect_status(RECONNECTING, "the connection dropped")
        with server.lock:
            seat.accepting = True
        check(server.wait(lambda: seat.joins == 2, "the second join"), "the client joins again by itself")
        expect_screen(pane, screens[0], "the whole screen again after the reconnection")
        pane.expect_status("waiting for Bob — Ann (you), Bob (away)", "the status after the reconnection")

        server.close(seat, 1012, "the server is restarting")
        check(server.wait(lambda: seat.joins == 3, "the third join"), "a server restarting is joined again")
        expect_screen(pane, screens[0], "the screen after the server's restart")

        server.push(seat, [fakeserver.end(1, "ERROR: EFsystem\n")])
        pane.finish(run, 1, "the game's end")
        check("ERROR: EFsystem" in pane.text(), "the game's message on the restored terminal", pane.text())
    finally:
        pane.close()
        server.stop()


def certificate(directory):
    """A certificate for 127.0.0.1 of its own making, and its key."""
    cert, key = os.path.join(directory, "cert.pem"), os.path.join(directory, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    return cert, key


def seats_of(game, link, *options):
    return subprocess.run([game, "--seats", link, *options], capture_output=True, text=True, timeout=30)


def test_links(game, tool):
    screens = headless_screens(tool)
    server = fakeserver.FakeServer()
    pane = ClientPane()
    scratch = tempfile.mkdtemp(prefix="qmx-client-tls-")
    try:
        # A new game: its link comes first, then the game.
        run = pane.start(join_command(game, server.origin + "/new"))
        check(server.wait(lambda: len(server.games) == 1 and list(server.games.values())[0].joins == 1, "join"),
              "/new makes a game and joins it")
        made = list(server.games.values())[0]
        pane.expect_status("the setup", "the new game's status")
        server.push(made, [fakeserver.end(0, "")])
        pane.finish(run, 0, "the new game's end")
        check("The game's link, to come back to it: " + server.link(made) in "".join(pane.text().split("\n")),
              "the new game's link is printed", pane.text())

        # The players' links.
        seat = server.new_game()
        seat.status.update(state="playing", you=1, seats=SEATS, text="your turn")
        seat.screen = fakeserver.screen_frames(screens[1])
        seat.seats = [{"slot": 1, "name": "Ann", "invitation": server.link(seat), "connected": True},
                      {"slot": 2, "name": "Bob", "invitation": server.origin + "/game/%s#%s" % (seat.id, "b" * 32),
                       "connected": False}]
        seat.spectate = server.origin + "/game/%s#%s" % (seat.id, "c" * 32)
        listed = seats_of(game, server.link(seat))
        check(listed.returncode == 0 and listed.stdout == "Ann: %s\nBob: %s\nSpectators: %s\n"
              % (server.link(seat), seat.seats[1]["invitation"], seat.spectate),
              "--seats prints the players' links and the spectators'", listed.stdout + listed.stderr)
        wrong = server.origin + "/game/%s#%s" % (seat.id, "0" * 32)
        listed = seats_of(game, wrong)
        check(listed.returncode == 1 and listed.stderr == "quelmordanix: no such game\n",
              "--seats with a wrong token", listed.stderr)

        # Refusals before the terminal is taken.
        run = pane.start(join_command(game, wrong))
        pane.finish(run, 1, "a wrong token")
        check("quelmordanix: no such game" in pane.text(), "a wrong token: no such game", pane.text())
        gone = fakeserver.FakeServer()
        gone.stop()
        run = pane.start(join_command(game, gone.origin + "/game/%s#%s" % (seat.id, seat.token)))
        pane.finish(run, 1, "no server")
        check("cannot join the game at 127.0.0.1:%d: Connection refused" % gone.port in pane.text(),
              "no server: said so", pane.text())

        # Taken over by another connection.
        run = pane.start(join_command(game, server.link(seat)))
        expect_screen(pane, screens[1], "the seat's screen")
        server.close(seat, 4001, "this seat was taken over by another connection")
        pane.finish(run, 1, "taken over")
        check("quelmordanix: this seat was taken over by another connection" in pane.text(),
              "taken over: said so", pane.text())

        # SIGTERM: the client leaves; the game waits at the server.
        run = pane.start("sh -c 'echo $$ > client.pid; exec \"$0\" --join \"$1\"' %s '%s'" % (game, server.link(seat)))
        expect_screen(pane, screens[1], "the seat's screen again")
        with open(os.path.join(pane.dir, "client.pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        pane.finish(run, 143, "SIGTERM")
        check(server.wait(lambda: not seat.connections, "left"), "SIGTERM: the connection is closed")

        # Over TLS, with the server's certificate trusted or not.
        cert, key = certificate(scratch)
        secure = fakeserver.FakeServer(certificate=(cert, key))
        try:
            secret = secure.new_game()
            secret.status.update(text="your turn")
            secret.screen = fakeserver.screen_frames(screens[2])
            secret.seats = [{"slot": 1, "name": "Ann", "invitation": secure.link(secret), "connected": True}]
            listed = seats_of(game, secure.link(secret))
            check(listed.returncode == 1 and "certificate verify failed" in listed.stderr,
                  "TLS: an untrusted certificate is refused", listed.stderr)
            listed = seats_of(game, secure.link(secret), "--trust", cert)
            check(listed.returncode == 0 and listed.stdout == "Ann: %s\n" % secure.link(secret),
                  "TLS: --seats with the certificate trusted", listed.stdout + listed.stderr)
            run = pane.start(join_command(game, secure.link(secret), "--trust", cert))
            expect_screen(pane, screens[2], "TLS: the server's screen")
            pane.expect_status("your turn", "TLS: the status")
            secure.push(secret, [fakeserver.end(0, "")])
            pane.finish(run, 0, "TLS: the game's end")
        finally:
            secure.stop()
    finally:
        pane.close()
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


def main(argv):
    tests = {"play": test_play, "links": test_links}
    if len(argv) != 4 or argv[1] not in tests:
        print(__doc__)
        return 2
    for tool in ("tmux", "openssl"):
        if not shutil.which(tool):
            print(tool + " is not installed: skipped")
            return 77
    try:
        tests[argv[1]](*[os.path.abspath(path) for path in argv[2:]])
    except Stuck:
        pass
    return report()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
