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
  tls        HTTPS and WSS with --tls-cert: https links, a seat played over
             wss by a client that checks the certificate (and by the
             terminal program with the real game, with --trust); SIGHUP
             loads a new certificate and opens the --log file again
  limits     each limit refused as it says: games (503, those of an
             earlier run counted), a request (413), a message (1009), a
             seat's keys a second (dropped, in order), the connections of
             an address, the game folder's limits given to the game's
             program; and --public-url in every link; a server started with
             a low soft limit of open files raises it and plays more games
             than that limit holds; out of files, it says so once and takes
             the connections that wait once files are free again (not with
             QMX_SANITIZED set in the environment)
  spy        a seat that tries everything it may not (other games and seats,
             every kind of frame a client does not send, keys out of turn,
             a flood, half-open connections) sees nothing of another's
             orders, changes nothing and is closed where it should be, and
             the game next door plays on
  slow       a client that stops reading while a flood goes by is closed
             after --send-timeout, the game plays on, and the seat joined
             again is shown the latest whole screen
  spectate   a spectator sees the public screens only (a spy checks every
             frame), types nothing, is no seat; at most --spectators watch;
             the creator shuts spectators out and lets them in again; a game
             made closed to them
  replay     a game that is over is watched again: every screen, private
             ones too, and no key taken; a game in play, or closed to
             spectators, cannot be
  park       a game nobody is connected to is parked (its program gone) and
             brought back whole by the next join, and played on; a server
             that starts starts no game until someone joins it

Usage: server_test.py CASE QUELMORDANIX-SERVER FAKEGAME
The tls case also plays the real game when QMX_REMOTE and QMX_CLIENT name
quelmordanix-remote and quelmordanix, and tmux is there.
Exit status 77: python3-websocket (or, for tls, openssl) is not installed.
"""
import hashlib
import hmac
import json
import os
import re
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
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


def derived(token, game, what):
    return hmac.new(token.encode(), ("%s/%s" % (game, what)).encode(), hashlib.sha256).hexdigest()[:32]


def invitation(token, game, slot):
    return derived(token, game, slot)


def spectator(token, game):
    return derived(token, game, "spectator")


class Env:
    def __init__(self, binary, program, root):
        self.binary, self.program, self.root = binary, program, root
        self.data = os.path.join(root, "data")
        self.servers = []
        self.tokens = set()

    def server(self, program=None, data=None, **options):
        server = Server(self.binary, program or self.program, data or self.data, **options)
        self.servers.append(server)
        return server

    def game(self, server, body=None):
        game, token, _ = server.create(body)
        self.tokens.add(token)
        for slot in range(1, 7):
            self.tokens.add(invitation(token, game, slot))
        self.tokens.add(spectator(token, game))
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


def setup(env, server, body=None):
    """A game past its setup, Ann (the creator, slot 1) holding the keyboard
    on the public screen: (game, token, ann)."""
    game, token = env.game(server, body)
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
    env.tokens.update([token, spectator(token, game)])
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
                                     "private": False, "seats": [], "watchers": 0, "spectating": True,
                                     "spectate": "http://%s/game/%s#%s" % (server.address, game, spectator(token, game)),
                                     "replay": None, "end": None}, "a new game: %r" % body)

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


# ---------------------------------------------------------------- spectate

def patch(server, game, token, body):
    status, _, answer = server.request("PATCH", "/api/games/" + game, token, body=json.dumps(body).encode())
    return status, json.loads(answer) if answer else None


def case_spectate(env):
    server = env.server(args=["--spectators", "2"])
    game, token, ann = setup(env, server)
    link = "http://%s/game/%s#" % (server.address, game)
    watcher = spectator(token, game)
    status, body = server.describe(game, token)
    check(body["spectating"] and body["spectate"] == link + watcher, "the creator's spectators' link: %r" % body)

    # The spy checks every frame it is sent against the public screen.
    spy = server.client(game, watcher)
    spy.until(lambda c: c.row(0) == "WAITING FOR ANN" and c.text() == "waiting for Ann", "the spy's screen")
    check(spy.status["you"] is None and spy.status["watching"] is True, "the spy's status: %r" % spy.status)
    ann.until(lambda c: c.status["watchers"] == 1, "Ann told of a spectator")
    check([s["connected"] for s in ann.status["seats"]] == [True, False, False] and ann.status["keyboard"] == 1,
          "a spectator is no seat: %r" % ann.status)

    ann.type("TG")
    ann.until(lambda c: c.row(0) == "ORDERS OF ANN", "Ann's orders")
    spy.until(lambda c: c.text() == "Ann is giving orders" and c.tones == [440], "the spy told")
    spy.type("wxyz")
    spy.send(bytes([33, 0]))
    ann.type("secretT")
    ann.until(lambda c: c.row(2) == "secret" and c.tones == [440, 1001], "Ann's keys and tone")
    ann.type("N")
    spy.until(lambda c: c.text() == "waiting for Bob" and c.row(0) == "WAITING FOR BOB", "the public screen again")
    check(spy.tones == [440], "the spy heard Ann's orders: %r" % spy.tones)
    check(env.journal(game) == keys("S", 0) + keys("TG", 1) + keys("secretT", 1) + keys("N", 1),
          "the spy's keys reached the game: %r" % env.journal(game))
    check("break" not in env.game_log(game) and "dropped" not in env.game_log(game), "the spy's keys went in")

    # The spectator's own view of the API; a seat's, which cannot give the link.
    status, body = server.describe(game, watcher)
    check(status == 200 and body["spectate"] == link + watcher and
          [s["invitation"] for s in body["seats"]] == [None, None, None], "the spectator's API: %r" % body)
    status, body = server.describe(game, invitation(token, game, 2))
    check(body["spectating"] and body["spectate"] is None, "Bob's API: %r" % body)

    # At most two watch.
    second = server.client(game, watcher)
    second.until(lambda c: c.text() == "waiting for Bob", "the second spectator")
    third = server.client(game, watcher)
    check(third.until_closed() == (1013, "too many are watching this game"), "the third: %r" % (third.closed,))
    ann.until(lambda c: c.status["watchers"] == 2, "two watch")

    # The creator shuts them out, and lets them in again with the same link.
    for who, body, code in [(invitation(token, game, 2), {"spectate": False}, 404), (token, {"spectate": 1}, 400),
                            (token, {"spectate": False, "x": 1}, 400)]:
        status, _ = patch(server, game, who, body)
        check(status == code, "PATCH %r: %d" % (body, status))
    status, body = patch(server, game, token, {"spectate": False})
    check(status == 200 and body["spectating"] is False and body["spectate"] is None, "shut out: %r" % body)
    for c in (spy, second):
        check(c.until_closed() == (4004, "no such game"), "a spectator shut out: %r" % (c.closed,))
    ann.until(lambda c: c.status["watchers"] == 0, "nobody watches")
    refused = server.client(game, watcher)
    check(refused.until_closed() == (4004, "no such game"), "the link shut: %r" % (refused.closed,))
    status, body = patch(server, game, token, {"spectate": True})
    check(body["spectate"] == link + watcher, "let in again: %r" % body)
    again = server.client(game, watcher)
    again.until(lambda c: c.text() == "waiting for Bob", "a spectator again")

    # A game made closed to spectators.
    status, _, _ = server.request("POST", "/api/games", body=b"[]")
    check(status == 400, "a body that is no object: %d" % status)
    closed, closed_token = env.game(server, b'{"spectate": false}')
    status, body = server.describe(closed, closed_token)
    check(body["spectating"] is False and body["spectate"] is None, "a closed game: %r" % body)
    refused = server.client(closed, spectator(closed_token, closed))
    check(refused.until_closed() == (4004, "no such game"), "its link: %r" % (refused.closed,))
    ann.type("x")
    ann.until(lambda c: c.row(0) == "WAITING FOR BOB", "Ann still plays")


# ---------------------------------------------------------------- replay

def replays(server):
    status, _, body = server.request("GET", "/api/replays")
    check(status == 200, "GET /api/replays: %d" % status)
    return json.loads(body)["games"]


def case_replay(env):
    server = env.server()
    game, token, ann = setup(env, server)
    bob = server.client(game, invitation(token, game, 2))
    bob.until(lambda c: c.text() == "waiting for Ann", "Bob's status")
    ann.type("Gsecret")
    ann.until(lambda c: c.row(2) == "secret", "Ann's orders")
    ann.type("N")
    bob.until(lambda c: c.text() == "your turn", "Bob's turn")
    # Nothing of a game in play is watched again.
    early = server.client(game, "replay", sees_all=True)
    check(early.until_closed() == (4004, "no such game"), "a replay of a game in play: %r" % (early.closed,))
    check(server.describe(game, token)[1]["replay"] is None and replays(server) == [], "a game in play listed")
    bob.type("GplanT")
    bob.until(lambda c: c.row(2) == "plan" and c.tones == [1002], "Bob's orders")
    bob.type("Q")
    check(bob.until_closed()[0] == 1000 and ann.until_closed()[0] == 1000, "the game ended")

    link = "http://%s/game/%s#replay" % (server.address, game)
    check(server.describe(game, token)[1]["replay"] == link, "the replay's link")
    # Listed once the game's last record is on the disk, a moment after its end.
    listed = [{"game": game, "replay": link, "players": ["Ann", "Bob", "Cat"], "gameTurn": 1}]
    wait_until(lambda: replays(server) == listed, "the finished game listed", lambda: "the list: %r" % replays(server))

    viewer = server.client(game, "replay", sees_all=True)
    viewer.until(lambda c: c.status is not None, "the viewer's status")
    check(viewer.status["watching"] and viewer.status["you"] is None and viewer.text() == "a replay of the game",
          "the viewer's status: %r" % viewer.status)
    viewer.type("abc")
    check(viewer.until_closed() == (1000, "the game is over") and viewer.end == (0, "the game ended"),
          "the replay's end: %r %r" % (viewer.closed, viewer.end))
    frames = b"".join(viewer.received)
    for shown in (b"O\x41R\x41D\x41E\x41R\x41S", b"s\x41", b"O\x42R\x42D\x42E\x42R\x42S", b"p\x42"):
        check(shown in frames, "the replay did not show %r" % shown)
    check(viewer.tones == [1002] and viewer.row(0) == "ORDERS OF BOB", "the replay's tones and last screen")
    check(env.journal(game) == keys("S", 0) + keys("Gsecret", 1) + keys("N", 1) + keys("GplanTQ", 2),
          "the journal changed: %r" % env.journal(game))
    check("dropped" not in env.game_log(game), "the viewer's keys went in")
    scratch = os.path.join(env.data, "replays")
    wait_for(lambda: os.listdir(scratch) == [], "the replay's folder removed")

    # A game closed to spectators is not watched again, even over.
    closed, closed_token, ann = setup(env, server, b'{"spectate": false}')
    ann.type("Q")
    ann.until_closed()
    refused = server.client(closed, "replay")
    check(refused.until_closed() == (4004, "no such game"), "a closed game's replay: %r" % (refused.closed,))
    check([g["game"] for g in replays(server)] == [game], "a closed game listed")
    status, _, body = server.request("GET", "/")
    check(b"/api/replays" in body, "the front page lists no games to watch")


# ---------------------------------------------------------------- park

def wait_for(condition, what):
    """Waits for what another process does (a hang guard, not a measure)."""
    deadline = time.monotonic() + TIMEOUT
    while not condition():
        check(time.monotonic() < deadline, "never: " + what)
        time.sleep(0.02)


def case_park(env):
    first = env.server(args=["--park-after", "1"])
    game, token, ann = setup(env, first)
    bob_token = invitation(token, game, 2)
    bob = first.client(game, bob_token)
    bob.until(lambda c: c.text() == "waiting for Ann", "Bob's status")
    ann.type("Gabc")
    ann.until(lambda c: c.row(2) == "abc", "Ann's keys")
    running = fake_pids(env, game)[-1]
    ann.close()
    bob.close()
    wait_for(lambda: "game %s: parked" % game in first.log() and not os.path.exists("/proc/%d" % running),
             "the game parked")
    status, body = first.describe(game, token)
    check(body["keyboard"] == 1 and body["private"] and body["gameTurn"] == 1, "a parked game: %r" % body)

    ann = first.client(game, token)
    ann.receive()
    check(ann.text() == "the game is coming back", "the first status: %r" % ann.status)
    ann.until(lambda c: c.row(0) == "ORDERS OF ANN" and c.row(2) == "abc" and c.text() == "your turn",
              "Ann's screen as it stood")
    ann.type("d")
    ann.until(lambda c: c.row(2) == "abcd", "Ann plays on")
    check(env.journal(game) == keys("S", 0) + keys("Gabcd", 1), "the journal: %r" % env.journal(game))
    check(first.stop() == 0, "the server did not stop cleanly")

    # A server that starts brings back no game until someone joins it.
    started = len(fake_pids(env, game))
    logged = len(first.log())
    second = env.server()
    check(second.describe(game, token)[0] == 200, "the game is not there")
    check(len(fake_pids(env, game)) == started and "coming back" not in second.log()[logged:],
          "a game started at once")
    bob = second.client(game, bob_token)
    bob.until(lambda c: c.row(0) == "WAITING FOR ANN" and c.text() == "Ann is giving orders", "Bob's screen")
    check(len(fake_pids(env, game)) == started + 1, "the game came back: %r" % fake_pids(env, game))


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


# ---------------------------------------------------------------- tls

def certificate(directory, name):
    """A certificate for 127.0.0.1 of its own making, and its key."""
    cert, key = os.path.join(directory, name + ".pem"), os.path.join(directory, name + ".key")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=" + name, "-addext", "subjectAltName=IP:127.0.0.1"],
                   check=True, capture_output=True)
    return cert, key


def wait_until(condition, what, where=lambda: ""):
    """Polls for something the server does on its own (a hang guard, not a measure)."""
    for _ in range(TIMEOUT * 20):
        if condition():
            return
        time.sleep(0.05)
    raise Failure("%s never happened\n%s" % (what, where()))


def wait_log(server, text):
    wait_until(lambda: text in server.log(), "the log line %r" % text, server.log)


def https_get(port, context, path="/"):
    import http.client
    connection = http.client.HTTPSConnection("127.0.0.1", port, timeout=TIMEOUT, context=context)
    try:
        connection.request("GET", path)
        return connection.getresponse().status
    finally:
        connection.close()


def case_tls(env):
    if not shutil.which("openssl"):
        sys.exit(77)
    cert, key = os.path.join(env.root, "cert.pem"), os.path.join(env.root, "key.pem")
    for made, kept in zip(certificate(env.root, "first"), (cert, key)):
        shutil.copy(made, kept)
    log = os.path.join(env.root, "server.log")
    server = env.server(tls=(cert, key), args=["--log", log])
    game, token = env.game(server)
    status, body = server.describe(game, token)
    check(status == 200 and body["state"] == "setup", "the API over HTTPS: %d %r" % (status, body))
    status, _, answer = server.request("POST", "/api/games")
    check(json.loads(answer)["creator"].startswith("https://%s/game/" % server.address), "an https link: %r" % answer)
    env.tokens.add(json.loads(answer)["token"])

    ann = server.client(game, token)  # over wss, the certificate checked
    ann.until(lambda c: c.text() == "the setup" and c.row(0) == "FAKE GAME", "the game over wss")
    ann.type("ab")
    ann.until(lambda c: c.row(2) == "ab", "keys over wss")
    watching = spectator(token, game)
    check(body["spectate"] == "https://%s/game/%s#%s" % (server.address, game, watching),
          "the spectators' https link: %r" % body)
    watcher = server.client(game, watching)
    watcher.until(lambda c: c.row(2) == "ab" and c.status["you"] is None, "a spectator over wss")
    # A client that does not trust the certificate gets nothing; nor does
    # one that speaks plain HTTP to the TLS port.
    try:
        https_get(server.port, ssl.create_default_context())
        raise Failure("an untrusted certificate was taken")
    except ssl.SSLCertVerificationError:
        pass
    with socket.create_connection(("127.0.0.1", server.port), timeout=TIMEOUT) as plain:
        plain.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
        check(b"New game" not in plain.recv(65536), "plain HTTP on the TLS port")

    # The certificate renewed and the log rotated: SIGHUP takes both, and
    # the connections open go on.
    os.rename(log, log + ".1")
    second = certificate(env.root, "second")
    for made, kept in zip(second, (cert, key)):
        shutil.copy(made, kept)
    server.signal(signal.SIGHUP)
    wait_log(server, "the TLS certificate loaded again")
    check(https_get(server.port, ssl.create_default_context(cafile=second[0])) == 200, "the new certificate served")
    try:
        https_get(server.port, server.context)
        raise Failure("the old certificate is still served")
    except ssl.SSLCertVerificationError:
        pass
    server.context = ssl.create_default_context(cafile=second[0])
    ann.type("c")
    ann.until(lambda c: c.row(2) == "abc", "the seat plays on over its connection")
    with open(log + ".1") as f:
        rotated = f.read()
    check("game %s: created" % game in rotated and "created" not in server.log(), "the log rotated:\n" + rotated)
    for t in env.tokens:
        check(t not in rotated, "a token in the server's log")

    # The real game, played from the terminal program over wss.
    remote, client = os.environ.get("QMX_REMOTE"), os.environ.get("QMX_CLIENT")
    if not (remote and client and shutil.which("tmux")):
        return
    real = env.server(program=remote, data=os.path.join(env.root, "real"), tls=(cert, key))
    real_game, real_token = env.game(real)
    sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    import tmuxpane
    pane = tmuxpane.Pane("qmx-server-tls", {"COMSPEC": "/bin/sh", "TZ": "UTC", "SDL_AUDIODRIVER": "dummy",
                                            "ASAN_OPTIONS": "verify_asan_link_order=0"})
    try:
        pane.resize(80, 26)
        link = "https://%s/game/%s#%s" % (real.address, real_game, real_token)
        pane.type("%s --mute --trust %s --join '%s'" % (client, cert, link))
        wait_until(lambda: "Q U E L M O R D A N I X" in pane.text() and "the setup" in pane.text(),
                   "the real game's title over wss", pane.text)
        pane.keys("Enter")
        wait_until(lambda: "fog of war" in pane.text(), "the game setup after a key over wss", pane.text)
    finally:
        pane.close()


# ---------------------------------------------------------------- limits

def raw_connection(server):
    return socket.create_connection(("127.0.0.1", server.port), timeout=TIMEOUT)


def answered(connection):
    """Whether a GET on this open connection is answered (else the server
    closed it)."""
    try:
        connection.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n\r\n")
        return connection.recv(65536).startswith(b"HTTP/1.1 200")
    except (ConnectionResetError, BrokenPipeError):
        return False


def case_limits(env):
    # The connections of one address: four at most, the fifth closed at
    # once, and a place given back when one closes.
    server = env.server(args=["--max-connections-per-address", "4"])
    held = [raw_connection(server) for _ in range(4)]
    for c in held:
        check(answered(c), "a connection within the limit")
    extra = raw_connection(server)
    check(not answered(extra), "a fifth connection from the address")
    extra.close()
    wait_log(server, "a connection refused: 127.0.0.1 has 4 connections open already")
    held.pop().close()
    while True:  # until the server has seen the close
        again = raw_connection(server)
        if answered(again):
            again.close()
            break
        again.close()
        time.sleep(0.05)
    for c in held:
        c.close()
    check(server.stop() == 0, "the server did not stop cleanly")

    server = env.server(args=["--max-games", "2", "--max-request", "2K", "--max-frame", "64",
                              "--max-keys-per-second", "1", "--max-game-files", "7", "--max-game-bytes", "5000",
                              "--public-url", "https://games.example.org/"])
    # A request's head and body together.
    pad = "x" * 1500
    status, _, _ = server.request("GET", "/", headers={"X-Pad": pad}, body=b"y" * 100)
    check(status == 200, "a request within the limit: %d" % status)
    status, _, body = server.request("GET", "/", headers={"X-Pad": pad}, body=b"y" * 600)
    check(status == 413 and json.loads(body) == {"error": "request too large"}, "head and body too large: %d" % status)
    status, _, body = server.request("POST", "/api/games", body=b"[1, 2]")
    check(status == 400 and "JSON object" in json.loads(body)["error"], "a new game's body: %d %r" % (status, body))

    # Games: two at most; the links begin with the public address.
    game, token, answer = server.create()
    env.tokens.add(token)
    check(answer["creator"] == "https://games.example.org/game/%s#%s" % (game, token), "the public link: %r" % answer)
    other, other_token = env.game(server)
    status, headers, body = server.request("POST", "/api/games")
    check(status == 503 and headers.get("Content-Type") == "application/json" and
          "as many games as it may (2)" in json.loads(body)["error"], "a third game: %d %r" % (status, body))
    wait_log(server, "a new game refused: the server runs as many games as it may (2)")

    # The game's program is told the limits of its folder.
    wait_until(lambda: re.search(r"fake game \d+ started: --folder-files 7 --folder-bytes 5000 --remote 3 ",
                                 env.game_log(game)), "the program's command line", lambda: env.game_log(game))

    # A message larger than --max-frame.
    big = server.client(game, token)
    big.until(lambda c: c.text() == "the setup", "the setup")
    big.send(bytes([32]) + bytes(100))
    check(big.until_closed()[0] == 1009, "a message too large: %r" % (big.closed,))

    # Keys: one a second, the rest dropped, never kept for later.
    ann = server.client(game, token)
    ann.until(lambda c: c.text() == "the setup", "the setup")
    typed = "abcdefghijklmnopqrst"
    ann.type(typed)
    ann.until(lambda c: c.row(2).startswith("a"), "the first key")
    time.sleep(1.5)  # a key a second
    ann.type("S")
    ann.until(lambda c: c.text() == "your turn", "a key in time")
    taken = "".join(chr(key) for _, key in env.journal(game))
    check(len(taken) < len(typed) + 1 and taken[0] == "a" and taken[-1] == "S", "the keys taken: %r" % taken)
    rest = iter(typed)
    check(all(c in rest for c in taken[:-1]), "the keys taken are in the order typed: %r" % taken)

    status, body = server.describe(game, token)
    check(body["spectate"].startswith("https://games.example.org/game/%s#" % game), "the spectators' link: %r" % body)

    # A game over makes room for another.
    time.sleep(1.5)
    ann.type("Q")
    ann.until_closed()
    again, again_token = env.game(server)
    neighbour = server.client(other, other_token)
    neighbour.until(lambda c: c.text() == "the setup", "the game next door")
    check(server.describe(game, token)[1]["replay"] == "https://games.example.org/game/%s#replay" % game,
          "the replay's link")

    # Started again, the server counts the games not over, parked or not.
    check(server.stop() == 0, "the server did not stop cleanly")
    server = env.server(args=["--max-games", "2"])
    status, _, _ = server.request("POST", "/api/games")
    check(status == 503, "a third game after a restart: %d" % status)
    check(server.stop() == 0, "the server did not stop cleanly")

    # Open files: a server that starts with few raises its limit.
    # Twelve games and their players need more than 24 files.
    server = env.server(data=os.path.join(env.root, "files"), files=(24, 4096))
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
    wait_until(lambda: told.search(tight.log(1 << 20)), "out of files told", lambda: tight.log(1 << 16))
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


# ---------------------------------------------------------------- spy

SECRET = b"s\x41e\x41c"


def case_spy(env):
    server = env.server()
    game, token, ann = setup(env, server)
    other, other_token = env.game(server)
    neighbour = server.client(other, other_token)
    neighbour.until(lambda c: c.text() == "the setup", "the game next door")
    bob_token = invitation(token, game, 2)
    spies = []

    def spy(target=game, join=bob_token):
        c = server.client(target, join)
        spies.append(c)
        return c

    bob = spy()
    bob.until(lambda c: c.text() == "waiting for Ann" and c.row(0) == "WAITING FOR ANN", "Bob's public screen")
    ann.type("G")
    ann.until(lambda c: c.row(0) == "ORDERS OF ANN", "Ann's orders")
    bob.until(lambda c: c.text() == "Ann is giving orders", "Bob told")
    ann.type("sec")
    ann.until(lambda c: c.row(2) == "sec", "Ann's secret")

    # Other games and other seats: no such game, however asked.
    for target, join in [(other, bob_token), (game, invitation(token, game, 1)), (game, invitation(token, game, 3)),
                         (game, "0" * 32), (game, bob_token.upper()), (game, token[:31] + "g"), ("0" * 16, bob_token)]:
        c = spy(target, join)
        check(c.until_closed() == (4004, "no such game"), "%s with %s: %r" % (target, join, c.closed))
    for path in ("/api/games/" + other, "/api/games/" + "0" * 16):
        status, _, body = server.request("GET", path, bob_token)
        check((status, body) == NO_SUCH_GAME, "GET %s with Bob's token: %d" % (path, status))
    status, body = server.describe(game, bob_token)
    check([s["invitation"] for s in body["seats"]] == [None, "http://%s/game/%s#%s" % (server.address, game, bob_token),
                                                       None], "Bob sees his own link only: %r" % body)

    # Every kind of frame a client may not send, and each closes that
    # connection only: Ann's orders stay hers, the game never sees them.
    forged = [bytes([1]) + struct.pack("<HH", 0, 1) + b"X\x41", bytes([2]) + struct.pack("<hhBB", 0, 0, 6, 7),
              bytes([3, 3]), bytes([4]) + struct.pack("<HH", 1001, 100), bytes([5, 2, 1, 1, 0]),
              bytes([6, 1, 2, 3]) + b"Bob", bytes([7]), bytes([8]) + struct.pack("<iH", 0, 0),
              bytes([16]) + struct.pack("<H", 2) + b"{}", bytes([34, 1]) + struct.pack("<H", ord("x")),
              bytes([35, 1, 0]), bytes([36]), bytes([17, 32, 0]) + bob_token.encode(), bytes([99])]
    for frame in forged:
        c = spy()
        c.until(lambda c: c.status is not None, "the spy's join")
        c.send(frame)
        closed = c.until_closed()
        check(closed[0] == 1008, "a forged frame of kind %d: closed with %r" % (frame[0], closed))
    ann.type("r")
    ann.until(lambda c: c.row(2) == "secr" and c.row(0) == "ORDERS OF ANN", "Ann's orders go on")

    # Keys out of turn, and a flood of them.
    bob = spy()
    bob.until(lambda c: c.text() == "Ann is giving orders", "Bob back")
    for _ in range(2000):
        bob.key(ord("x"))
    bob.send(bytes([33, 0]))
    # Its end, a frame a client does not send, closes the connection once the
    # server has taken every key before it: none of them is left to count
    # when the turn passes to Bob.
    bob.send(bytes([99]))
    check(bob.until_closed()[0] == 1008, "the flood's end: %r" % (bob.closed,))
    ann.type("et")
    ann.until(lambda c: c.row(2) == "secret", "Ann's orders untouched by the flood")

    # Half-open connections: a request never finished, a WebSocket never joined.
    half = raw_connection(server)
    half.sendall(b"GET / HTTP/1.1\r\nHost: x\r\n")
    mute = server.client(game)
    neighbour.type("1")
    neighbour.until(lambda c: c.row(2) == "1", "the game next door plays on")
    half.close()
    mute.close()

    # Bob's own turn: a flood of his keys, some dropped, none out of order,
    # and the game plays on.
    bob = spy()
    bob.until(lambda c: c.text() == "Ann is giving orders", "Bob back again")
    ann.type("N")
    bob.until(lambda c: c.text() == "your turn", "Bob's turn")
    for _ in range(300):
        bob.key(ord("y"))
    time.sleep(1.5)  # a second's keys again
    bob.type("G")
    ann.type("zzz")
    bob.until(lambda c: c.row(0) == "ORDERS OF BOB", "Bob's orders")
    taken = [key for slot, key in env.journal(game) if slot == 2]
    check(0 < taken.count(ord("y")) < 300 and taken[-1] == ord("G"), "Bob's flood: %d keys taken" % len(taken))
    neighbour.type("2")
    neighbour.until(lambda c: c.row(2) == "12", "the game next door plays on")

    # Nothing of Ann's orders reached any of the spy's connections (and
    # every frame each received was checked against the seat).
    for c in spies:
        for frame in c.received:
            check(SECRET not in frame, "Ann's orders reached the spy")
    check(env.journal(game) == keys("S", 0) + keys("GsecretN", 1) + [(2, k) for k in taken],
          "the keys the game took: %r" % env.journal(game))
    check("dropped" not in env.game_log(game) and "break" not in env.game_log(game),
          "the game saw keys it should not:\n" + env.game_log(game))
    check(env.journal(other) == keys("12", 0), "the game next door: %r" % env.journal(other))


# ---------------------------------------------------------------- slow

def case_slow(env):
    server = env.server(args=["--send-timeout", "2"])
    game, token, ann = setup(env, server)
    bob_token = invitation(token, game, 2)
    # Bob's connection takes little at a time, and he stops reading.
    bob = server.client(game, bob_token, sockopt=((socket.SOL_SOCKET, socket.SO_RCVBUF, 4096),))
    bob.until(lambda c: c.row(0) == "WAITING FOR ANN", "Bob's screen")
    # Once what waits for Bob fills his connection, a frame that he does
    # not take within the timeout closes it. How much of a flood reaches
    # his connection before his queue drops the rest depends on the
    # machine's pace: Ann floods the screen until it is full.
    closed = "a connection closed: it read nothing for 2 seconds"
    for mark in "abcdefghij":
        if closed in server.log():
            break
        ann.type("F" + mark)
        ann.until(lambda c: c.row(0) == "FLOOD DONE" and c.row(2).endswith(mark), "the flood's end for Ann")
    wait_log(server, closed)
    ann.until(lambda c: not c.status["seats"][1]["connected"], "Bob shown gone")
    ann.type("!")
    ann.until(lambda c: c.row(2).endswith("!"), "Ann plays on")
    # Bob comes back: the latest whole screen.
    bob = server.client(game, bob_token)
    bob.until(lambda c: c.row(0) == "FLOOD DONE" and c.row(2).endswith("!"), "Bob's whole screen when he is back")
    check(bob.page == ann.page, "Bob's screen is not Ann's")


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
