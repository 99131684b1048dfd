#!/usr/bin/python3
"""The game server, run with the fake game program (fakegame.py), driven
over HTTP and WebSocket as players' clients drive it.

  api        the command line; making a game, reading it with each kind of
             token (a missing game and a wrong token get the same answer),
             the seats and their invitations, the front page, a request
             too large
  privacy    a private screen and its tones reach its own seat only, every
             frame of every seat checked; keys from a seat that does not
             hold the keyboard change nothing; a key sent just before a
             hand-over is dropped by the game's stamp
  reconnect  a seat that comes back gets its whole screen; a second
             connection to a seat takes it over (4001)
  frames     bad frames close with 1008 or 1009, wrong tokens with 4004,
             and the game next door plays on undisturbed
  flood      a client that reads nothing while a flood goes by is dropped
             the frames it missed and sent its whole screen once it reads
  resume     the server killed (SIGKILL) and started again brings the game
             back from its journal (from the one put aside, when coming back
             was cut short) and the players rejoin it; a program that
             crashes is started again once; one that cannot come back ends
             its game, and the game next door plays on
  stop       one server at a time on a data folder; SIGTERM closes every
             seat with 1012 and ends the programs; the server started again
             brings the game back
  end        a game whose program ends: every seat gets `end` and 1000, the
             game stays over, also after a restart
  files      the page and its files from --web, and nothing outside it
  limits     a server started with a low soft limit of open files raises it
             and plays more games than that limit holds; out of files, it
             says so once and takes the connections that wait once files
             are free again (not with QMX_SANITIZED set in the environment)

Usage: server_test.py CASE QUELMORDANIX-SERVER FAKEGAME
Exit status 77: python3-websocket is not installed.
"""
import hashlib
import hmac
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import traceback

sys.dont_write_bytecode = True
try:
    import websocket  # noqa: F401
except ImportError:
    print("python3-websocket is not installed", file=sys.stderr)
    sys.exit(77)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from serverlib import TIMEOUT, Failure, Server, check  # noqa: E402

NO_SUCH_GAME = (404, b'{"error": "no such game"}')


def invitation(token, game, slot):
    return hmac.new(token.encode(), ("%s/%d" % (game, slot)).encode(), hashlib.sha256).hexdigest()[:32]


class Env:
    def __init__(self, binary, program, root):
        self.binary, self.program, self.root = binary, program, root
        self.data = os.path.join(root, "data")
        self.servers = []
        self.tokens = set()

    def server(self, **options):
        server = Server(self.binary, self.program, self.data, **options)
        self.servers.append(server)
        return server

    def game(self, server):
        game, token, _ = server.create()
        self.tokens.add(token)
        for slot in range(1, 7):
            self.tokens.add(invitation(token, game, slot))
        return game, token

    def game_dir(self, game):
        return os.path.join(self.data, "games", game)

    def journal(self, game):
        with open(os.path.join(self.game_dir(game), "journal.qmj")) as f:
            return [tuple(int(v) for v in line.split()) for line in f]

    def game_log(self, game):
        with open(os.path.join(self.game_dir(game), "game.log")) as f:
            return f.read()

    def finish(self):
        for server in self.servers:
            status = server.stop()
            check(status in (0, None), "the server ended with %r:\n%s" % (status, server.log()))
        # No token ever goes into the server's log.
        for server in self.servers:
            log = server.log()
            for token in self.tokens:
                check(token not in log, "a token in the server's log")


def keys(text, slot):
    return [(slot, ord(c)) for c in text]


def setup(env, server):
    """A game past its setup, Ann (the creator, slot 1) holding the keyboard
    on the public screen: (game, token, ann)."""
    game, token = env.game(server)
    ann = server.client(game, token)
    ann.until(lambda c: c.row(0) == "FAKE GAME" and c.text() == "the setup", "the title")
    ann.type("S")
    ann.until(lambda c: c.row(0) == "WAITING FOR ANN" and c.text() == "your turn", "Ann's turn")
    return game, token, ann


# ---------------------------------------------------------------- api

def case_api(env):
    for args, code, text in [(["--version"], 0, "quelmordanix-server 1.0\n"), (["--help"], 0, "--game-program PATH"),
                             (["--frobnicate"], 2, "unknown option --frobnicate"),
                             (["--listen", "8080"], 2, "--listen wants ADDRESS:PORT"),
                             (["--id-prefix", "3F"], 2, "--id-prefix wants 1 to 4 hex digits"),
                             (["--game-program", "/nonexistent"], 1, "no game program at /nonexistent")]:
        done = subprocess.run([env.binary] + args, capture_output=True, text=True, timeout=TIMEOUT)
        check(done.returncode == code and text in done.stdout + done.stderr, "%r: %r" % (args, done))

    server = env.server()
    status, headers, body = server.request("GET", "/")
    check(status == 200 and headers["Content-Type"].startswith("text/html") and b"New game" in body,
          "the front page: %d" % status)

    game, token, answer = server.create()
    env.tokens.add(token)
    check(re.fullmatch("[0-9a-f]{16}", game) and re.fullmatch("[0-9a-f]{32}", token), "game and token: %r" % answer)
    check(answer["creator"] == "http://%s/game/%s#%s" % (server.address, game, token), "creator link: %r" % answer)
    status, _, body = server.request("POST", "/api/games", headers={"Host": "games.example:8443"})
    check(json.loads(body)["creator"].startswith("http://games.example:8443/game/"), "the link names the Host")
    env.tokens.add(json.loads(body)["token"])
    # A server behind a proxy that routes by the game's number.
    prefixed = Server(env.binary, env.program, os.path.join(env.root, "prefixed"), args=["--id-prefix", "3f"])
    env.servers.append(prefixed)
    numbers = [env.game(prefixed)[0] for _ in range(3)]
    check(all(n.startswith("3f") and re.fullmatch("[0-9a-f]{16}", n) for n in numbers) and len(set(numbers)) == 3,
          "numbers with a prefix: %r" % numbers)

    status, body = server.describe(game, token)
    check(status == 200 and body == {"game": game, "state": "setup", "gameTurn": 0, "keyboard": 0,
                                     "private": False, "seats": [], "end": None}, "a new game: %r" % body)

    # Before the setup is over no invitation opens a seat.
    early = server.client(game, invitation(token, game, 2))
    check(early.until_closed() == (4004, "no such game"), "an invitation before the setup: %r" % (early.closed,))

    ann = server.client(game, token)
    ann.until(lambda c: c.text() == "the setup" and c.you() == 0, "the creator's status")
    ann.type("S")
    ann.until(lambda c: c.you() == 1 and c.text() == "your turn", "the creator as Ann")
    bob_token = invitation(token, game, 2)
    bob = server.client(game, bob_token)
    bob.until(lambda c: c.text() == "waiting for Ann", "Bob's status")
    check(bob.status["seats"] == [{"slot": 1, "name": "Ann", "connected": True},
                                  {"slot": 2, "name": "Bob", "connected": True},
                                  {"slot": 4, "name": "Cat", "connected": False}], "seats: %r" % bob.status)
    check(bob.status["state"] == "playing" and bob.status["game"] == game and bob.status["protocol"] == 1,
          "status: %r" % bob.status)

    link = "http://%s/game/%s#" % (server.address, game)
    status, body = server.describe(game, token)
    check(status == 200 and body["state"] == "playing" and body["keyboard"] == 1 and body["gameTurn"] == 1,
          "the game for its creator: %r" % body)
    check(body["seats"] == [
        {"slot": 1, "name": "Ann", "invitation": link + token, "connected": True},
        {"slot": 2, "name": "Bob", "invitation": link + bob_token, "connected": True},
        {"slot": 4, "name": "Cat", "invitation": link + invitation(token, game, 4), "connected": False},
    ], "the creator sees every invitation: %r" % body["seats"])
    status, body = server.describe(game, bob_token)
    check(status == 200 and [s["invitation"] for s in body["seats"]] == [None, link + bob_token, None],
          "a seat sees its own invitation only: %r" % body)

    # One answer for every way of not having the game.
    other, other_token = env.game(server)
    for path, bearer in [("/api/games/" + game, "0" * 32), ("/api/games/" + game, None),
                         ("/api/games/" + game, token.upper()), ("/api/games/" + "0" * 16, token),
                         ("/api/games/" + game, other_token), ("/api/games/" + game, invitation(token, game, 3)),
                         ("/api/games/" + game, invitation(token, game, 1)), ("/api/games/../games", token)]:
        status, _, body = server.request("GET", path, bearer)
        check((status, body) == NO_SUCH_GAME, "GET %s: %d %r" % (path, status, body))
    for slot in (1, 3):  # the creator's own seat, a computer player's
        refused = server.client(game, invitation(token, game, slot))
        check(refused.until_closed() == (4004, "no such game"), "invitation %d: %r" % (slot, refused.closed))

    status, _, _ = server.request("POST", "/api/games", body=b"x" * 100000)
    check(status == 413, "a request too large: %d" % status)
    status, _, _ = server.request("DELETE", "/api/games")
    check(status == 405, "DELETE: %d" % status)
    check(ann.text() == "your turn", "Ann still plays")
    log = server.log()
    check("game %s: created" % game in log and "seat 2 joined" in log, "the log:\n" + log)


# ---------------------------------------------------------------- privacy

def case_privacy(env):
    server = env.server()
    game, token, ann = setup(env, server)
    bob = server.client(game, invitation(token, game, 2))
    cat = server.client(game, invitation(token, game, 4))
    for c in (bob, cat):
        c.until(lambda c: c.text() == "waiting for Ann" and c.row(0) == "WAITING FOR ANN", "the public screen")

    # Ann's orders: her private screen, her keys, her tone.
    ann.type("G")
    ann.until(lambda c: c.row(0) == "ORDERS OF ANN", "Ann's private screen")
    bob.until(lambda c: c.text() == "Ann is giving orders", "Bob told")
    bob.type("w")         # not Bob's keyboard
    cat.type("w")
    cat.send(bytes([33, 0]))  # nor his Ctrl-C
    ann.type("secret")
    ann.type("T")
    ann.until(lambda c: c.row(2) == "secret" and c.tones == [1001], "Ann's keys and tone")
    ann.type("N")
    for c in (ann, bob, cat):
        c.until(lambda c: c.row(0) == "WAITING FOR BOB" and c.row(2) == "", "Bob's turn, public")
    check(bob.text() == "your turn" and ann.text() == "waiting for Bob", "statuses: %r" % [ann.text(), bob.text()])

    # Bob's orders; then a hand-over that the server learns of late: the key
    # Bob sends right after it is stamped with his slot and dropped.
    bob.type("G")
    bob.until(lambda c: c.row(0) == "ORDERS OF BOB", "Bob's private screen")
    ann.type("a")
    bob.type("plan")
    bob.type("T")
    bob.until(lambda c: c.row(2) == "plan" and c.tones == [1002], "Bob's keys")
    bob.type("N")
    for c in (ann, bob, cat):
        c.until(lambda c: c.row(0) == "WAITING FOR CAT", "Cat's turn")
    cat.type("Hk")
    for c in (ann, bob, cat):
        c.until(lambda c: c.row(0) == "WAITING FOR ANN", "the late hand-over")
    ann.type("T")
    for c in (ann, bob, cat):
        c.until(lambda c: 440 in c.tones, "the public tone")

    # Each client checked every frame it received against its seat; and
    # none of the others' private screens came to any of them in any form.
    for c, others in ((ann, [b"p\x42l\x42a\x42n"]), (bob, [b"s\x41e\x41c"]), (cat, [b"s\x41e\x41c", b"p\x42l\x42a\x42n"])):
        for frame in c.received:
            for secret in others:
                check(secret not in frame, "a private screen leaked to seat %d" % c.you())
    check(cat.tones == [440] and ann.tones == [1001, 440] and bob.tones == [1002, 440], "tones: %r" %
          [ann.tones, bob.tones, cat.tones])
    expected = (keys("S", 0) + keys("G", 1) + keys("secretT", 1) + keys("N", 1) + keys("GplanTN", 2) + keys("H", 4)
                + keys("T", 1))
    check(env.journal(game) == expected, "the keys the game took: %r" % env.journal(game))
    log = env.game_log(game)
    check("dropped key %d from slot 4" % ord("k") in log, "the stale key dropped by the game:\n" + log)
    check(log.count("dropped") == 1 and "break" not in log, "keys of other seats reached the game:\n" + log)


# ---------------------------------------------------------------- reconnect

def case_reconnect(env):
    server = env.server()
    game, token = env.game(server)
    first = server.client(game, token)
    first.until(lambda c: c.text() == "the setup", "the game started")
    first.type("abc")
    first.until(lambda c: c.row(2) == "abc", "the keys echoed")
    first.close()

    again = server.client(game, token)
    kinds = [again.receive() for _ in range(4)]
    check(kinds == [16, 3, 1, 2], "a join gets status, mode, page, cursor: %r" % kinds)
    check(again.row(0) == "FAKE GAME" and again.row(2) == "abc" and again.cursor == (2, 3, 6, 7),
          "the whole screen again: %r %r" % (again.row(2), again.cursor))

    third = server.client(game, token)
    third.until(lambda c: c.row(2) == "abc", "the third connection's screen")
    check(again.until_closed() == (4001, "this seat was taken over by another connection"),
          "taken over: %r" % (again.closed,))
    third.type("d")
    third.until(lambda c: c.row(2) == "abcd", "keys from the new connection")
    check(env.journal(game) == keys("abcd", 0), "keys: %r" % env.journal(game))


# ---------------------------------------------------------------- frames

def case_frames(env):
    server = env.server()
    game, token = env.game(server)
    other, other_token = env.game(server)
    neighbour = server.client(other, other_token)
    neighbour.until(lambda c: c.text() == "the setup", "the game started")
    neighbour.type("1")
    neighbour.until(lambda c: c.row(2) == "1", "the game next door")

    join = bytes([17, 32, 0]) + token.encode()
    cases = [
        ("text", lambda c: c.ws.send("hello"), None, 1008),
        ("key first", lambda c: c.key(ord("z")), None, 1008),
        ("unknown kind", lambda c: c.send(bytes([99, 1])), None, 1008),
        ("cut short", lambda c: c.send(bytes([17, 32, 0, 65])), None, 1008),
        ("bytes after", lambda c: c.send(join + b"!"), None, 1008),
        ("a game's frame", lambda c: c.send(bytes([4, 0, 1, 0, 1])), token, 1008),
        ("join twice", lambda c: c.send(join), token, 1008),
        ("too large", lambda c: c.send(bytes([32]) + bytes(3000)), token, 1009),
        ("wrong token", lambda c: c.join("f" * 32), None, 4004),
        ("malformed token", lambda c: c.join("x"), None, 4004),
    ]
    for name, act, first, code in cases:
        c = server.client(game, first)
        if first:
            c.until(lambda c: c.status is not None, "the join of " + name)
        act(c)
        closed = c.until_closed()
        check(closed[0] == code, "%s: closed with %r, not %d" % (name, closed, code))
    for target in ("0" * 16, "0" * 15 + "g", "%00"):
        c = server.client(target, token)
        check(c.until_closed() == (4004, "no such game"), "game %r: %r" % (target, c.closed))

    neighbour.type("2")
    neighbour.until(lambda c: c.row(2) == "12", "the game next door goes on")
    player = server.client(game, token)
    player.until(lambda c: c.text() == "the setup", "the game started")
    player.type("z")
    player.until(lambda c: c.row(2) == "z", "the game itself goes on")
    check(env.journal(other) == keys("12", 0) and env.journal(game) == keys("z", 0), "keys")


# ---------------------------------------------------------------- flood

def case_flood(env):
    server = env.server()
    game, token, ann = setup(env, server)
    bob = server.client(game, invitation(token, game, 2))
    bob.until(lambda c: c.row(0) == "WAITING FOR ANN", "Bob's screen")
    bob.received.clear()
    ann.received.clear()
    ann.type("F")  # and Ann reads nothing while the flood goes by
    bob.until(lambda c: c.row(0) == "FLOOD DONE", "the flood's end for Bob")
    ann.until(lambda c: c.row(0) == "FLOOD DONE", "the flood's end for Ann")
    check(ann.page == bob.page, "Ann's screen after the flood is not Bob's")
    # What Ann's connection could not take was dropped (more than the
    # socket buffers of the machine hold), and she was sent her status and
    # whole screen in its place.
    flood = 3000 * 4005
    ann_bytes = sum(len(f) for f in ann.received)
    check(ann_bytes < flood, "Ann was sent %d bytes of a flood of %d: nothing was dropped" % (ann_bytes, flood))
    check(any(f[0] == 16 for f in ann.received), "Ann was not sent her whole screen again")
    ann.type("a")
    ann.until(lambda c: c.row(2) == "a", "Ann plays on")


# ---------------------------------------------------------------- resume

def case_resume(env):
    first = env.server()
    game, token, ann = setup(env, first)
    bob_token = invitation(token, game, 2)
    bob = first.client(game, bob_token)
    ann.type("G")
    ann.type("abc")
    ann.until(lambda c: c.row(2) == "abc", "Ann's keys")
    first.signal(signal.SIGKILL)
    first.wait()
    # As if a server had been killed again while the game was coming back:
    # the journal put aside is whole, the new one only begun.
    journal = os.path.join(env.game_dir(game), "journal.qmj")
    os.rename(journal, os.path.join(env.game_dir(game), "journal.old.qmj"))
    with open(journal, "w") as f:
        f.write("0 83\n")

    second = env.server()
    ann = second.client(game, token)
    ann.until(lambda c: c.row(0) == "ORDERS OF ANN" and c.row(2) == "abc" and c.text() == "your turn",
              "Ann's screen brought back")
    bob = second.client(game, bob_token)
    bob.until(lambda c: c.row(0) == "WAITING FOR ANN" and c.text() == "Ann is giving orders", "Bob's screen")
    ann.type("d")
    ann.until(lambda c: c.row(2) == "abcd", "Ann plays on")
    other, other_token = env.game(second)
    neighbour = second.client(other, other_token)
    neighbour.until(lambda c: c.text() == "the setup", "the game next door")
    check(not os.path.exists(os.path.join(env.game_dir(game), "journal.old.qmj")), "the old journal stays")
    check(env.journal(game) == keys("S", 0) + keys("Gabcd", 1), "the journal: %r" % env.journal(game))
    check("game %s: brought back" % game in second.log(), "the log:\n" + second.log())

    # A crash: the program is started again, once, and plays on.
    ann.type("C")
    ann.until(lambda c: c.text() == "the game is coming back", "the game coming back")
    ann.until(lambda c: c.text() == "your turn" and c.row(2) == "abcd", "the game back after a crash")
    ann.type("e")
    ann.until(lambda c: c.row(2) == "abcde", "Ann plays on after the crash")

    # A program that cannot come back: the game is over.
    ann.type("P")
    ann.until(lambda c: c.row(2) == "abcdeP", "the poisoned key")
    ann.type("C")
    check(ann.until_closed() == (1000, "the game is over"), "closed: %r" % (ann.closed,))
    check(ann.end == (71, "the game could not be brought back"), "the end: %r" % (ann.end,))
    check(bob.until_closed()[0] == 1000 and bob.end == ann.end, "Bob: %r %r" % (bob.closed, bob.end))
    status, body = second.describe(game, token)
    check(body["state"] == "over" and body["end"] == {"status": 71, "message": "the game could not be brought back"},
          "over: %r" % body)
    neighbour.type("1")
    neighbour.until(lambda c: c.row(2) == "1", "the game next door plays on")


# ---------------------------------------------------------------- stop

def fake_pids(env, game):
    return [int(p) for p in re.findall(r"fake game (\d+) started", env.game_log(game))]


def case_stop(env):
    first = env.server()
    game, token, ann = setup(env, first)
    bob = first.client(game, invitation(token, game, 2))
    bob.until(lambda c: c.text() == "waiting for Ann", "Bob's status")
    ann.type("xyz")
    ann.until(lambda c: c.row(2) == "xyz", "Ann's keys")
    twin = subprocess.run([env.binary, "--listen", "127.0.0.1:0", "--data", env.data, "--game-program", env.program],
                          capture_output=True, text=True, timeout=TIMEOUT)
    check(twin.returncode == 1 and "another server is running the games of" in twin.stderr,
          "a second server on the same games: %r" % twin)
    first.signal(signal.SIGTERM)
    for c in (ann, bob):
        check(c.until_closed() == (1012, "the server is restarting"), "closed: %r" % (c.closed,))
    check(first.wait() == 0, "the server's exit status: %r" % first.process.returncode)
    for pid in fake_pids(env, game):
        check(not os.path.exists("/proc/%d" % pid), "the game's program %d outlived the server" % pid)

    second = env.server()
    ann = second.client(game, token)
    ann.until(lambda c: c.row(2) == "xyz" and c.text() == "your turn", "the game back")
    ann.type("!")
    ann.until(lambda c: c.row(2) == "xyz!", "Ann plays on")
    check(len(fake_pids(env, game)) == 2, "programs started: %r" % fake_pids(env, game))


# ---------------------------------------------------------------- end

def case_end(env):
    first = env.server()
    game, token, ann = setup(env, first)
    bob = first.client(game, invitation(token, game, 2))
    bob.until(lambda c: c.text() == "waiting for Ann", "Bob's status")
    ann.type("Q")
    for c in (ann, bob):
        check(c.until_closed() == (1000, "the game is over"), "closed: %r" % (c.closed,))
        check(c.end == (0, "the game ended") and c.text() == "the game is over", "the end: %r" % (c.end,))
    status, body = first.describe(game, token)
    check(body["state"] == "over" and body["end"] == {"status": 0, "message": "the game ended"}, "over: %r" % body)
    late = first.client(game, token)
    check(late.until_closed()[0] == 1000 and late.end == (0, "the game ended") and late.row(0) == "WAITING FOR ANN",
          "a join after the end: %r %r" % (late.closed, late.end))
    check(first.stop() == 0, "the server did not stop cleanly")

    second = env.server()
    check("bringing it back" not in second.log(), "a game over was started again")
    late = second.client(game, token)
    check(late.until_closed()[0] == 1000 and late.end == (0, "the game ended"), "after a restart: %r" % (late.end,))


# ---------------------------------------------------------------- files

def raw_get(server, path):
    """(status, body) of a GET sent byte for byte, as no client library
    would clean it up."""
    with socket.create_connection(("127.0.0.1", server.port), timeout=TIMEOUT) as s:
        s.sendall(b"GET " + path.encode() + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    return int(head.split()[1]), body


def case_files(env):
    web = os.path.join(env.root, "web")
    os.makedirs(os.path.join(web, "sub"))
    files = {"index.html": b"<title>the page</title>", "quelmordanix.js": b"let x;", "sub/x.wasm": b"\0asm"}
    for name, content in files.items():
        with open(os.path.join(web, name), "wb") as f:
            f.write(content)
    with open(os.path.join(env.root, "secret.txt"), "wb") as f:
        f.write(b"SECRET")
    with open(os.path.join(web, ".hidden"), "wb") as f:
        f.write(b"SECRET")
    os.symlink(os.path.join(env.root, "secret.txt"), os.path.join(web, "link.txt"))
    os.symlink(env.root, os.path.join(web, "up"))
    os.symlink("x.wasm", os.path.join(web, "sub", "inside.wasm"))

    server = env.server(web=web)
    game, _ = env.game(server)
    for path, name, kind in [("/game/" + game, "index.html", "text/html; charset=utf-8"),
                             ("/game/quelmordanix.js", "quelmordanix.js", "text/javascript; charset=utf-8"),
                             ("/quelmordanix.js?v=1", "quelmordanix.js", "text/javascript; charset=utf-8"),
                             ("/game/sub/x.wasm", "sub/x.wasm", "application/wasm"),
                             ("/sub/inside.wasm", "sub/x.wasm", "application/wasm")]:
        status, headers, body = server.request("GET", path)
        check(status == 200 and body == files[name] and headers["Content-Type"] == kind,
              "GET %s: %d %r %r" % (path, status, headers.get("Content-Type"), body))
    for path in ["/../secret.txt", "/%2e%2e/secret.txt", "/game/..%2fsecret.txt", "/sub/../../secret.txt",
                 "/sub/%2e%2e/%2e%2e/secret.txt", "/link.txt", "/up/secret.txt", "/.hidden",
                 "//etc/passwd", "/game//etc/passwd", "/%2fetc/passwd", "/sub", "/sub/", "/game/", "/secret.txt%00",
                 "/game/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/sub\\..\\..\\secret.txt", "/" + env.root + "/secret.txt"]:
        status, body = raw_get(server, path)
        check(status in (400, 404) and b"SECRET" not in body and b"root:" not in body, "GET %s: %d" % (path, status))
    check(server.stop() == 0, "the server did not stop cleanly")

    bare = env.server()
    status, _, body = bare.request("GET", "/game/" + game)
    check(status == 404 and b"not built" in body, "the page not built: %d" % status)
    status, _, body = bare.request("GET", "/")
    check(status == 200 and b"New game" in body, "the front page without the page's files")


# ---------------------------------------------------------------- limits

def case_limits(env):
    # Twelve games and their players need more than 24 files.
    server = env.server(files=(24, 4096))
    players = []
    for _ in range(12):
        game, token = env.game(server)
        players.append(server.client(game, token))
    for player in players:
        player.until(lambda c: c.row(0) == "FAKE GAME" and c.text() == "the setup", "the title")
    check(server.stop() == 0, "the server did not stop cleanly")
    if os.environ.get("QMX_SANITIZED"):
        return  # a sanitized server cannot run out of files (CMakeLists.txt)

    # Out of files: said once (not for every connection that waits, nor
    # every time it tries again), and the waiting connections are taken once
    # files are free.
    told = re.compile(r"(?i)(out of|too many) open files")
    tight = Server(env.binary, env.program, os.path.join(env.root, "tight"), files=(32, 32))
    env.servers.append(tight)
    held = [socket.create_connection(("127.0.0.1", tight.port), timeout=TIMEOUT) for _ in range(60)]
    tight.wait_for_log(told)
    times = len(told.findall(tight.log(1 << 20)))
    if times > 2:
        tight.process.kill()
    check(times <= 2, "out of files told %d times" % times)
    for connection in held:
        connection.close()
    status, _, _ = tight.request("GET", "/api/games/0123456789abcdef", token="0" * 32)
    check(status == 404, "a request once files were free: %d" % status)
    times = len(told.findall(tight.log(1 << 20)))
    check(times <= 2, "out of files told again and again: %d times" % times)


def main(argv):
    if len(argv) != 4 or "case_" + argv[1] not in globals():
        print(__doc__, file=sys.stderr)
        return 2
    root = tempfile.mkdtemp(prefix="qmx-server-")
    env = Env(argv[2], argv[3], root)
    try:
        globals()["case_" + argv[1]](env)
        env.finish()
    except Exception as failure:  # noqa: BLE001 (the logs tell what happened)
        for server in env.servers:
            server.stop()
        if not isinstance(failure, Failure):
            traceback.print_exc()
        print("FAILED: %s" % failure, file=sys.stderr)
        for server in env.servers:
            print("---- server log\n" + server.log(1 << 16), file=sys.stderr)
        for game in os.listdir(os.path.join(env.data, "games")) if os.path.isdir(env.data) else []:
            print("---- game %s\n" % game + env.game_log(game), file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("%s: ok" % argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
