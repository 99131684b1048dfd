#!/usr/bin/env python3
"""What a game costs on the game server, running and parked, printed as one
table.

- Bringing a game back: a game of about 500 game turns (made by the
  random-play driver on the headless machine: seed 23, two humans and two
  computers, stopped at its 27,900th key at game turn 499; and seed 94, six
  computer players, whose journal of three keys plays 569 game turns) is put
  into a server's data folder as a parked game; a seat joins, and the time
  from its join to its whole screen, the program having replayed the
  journal, is taken. Three times each (the server stopped in between), the
  median shown.
- The memory of a running game's process (its resident set, brought back
  and waiting for a key; and a new game at its title).
- The memory of the server itself: at rest, with 10,000 parked games in its
  folder (it loads none of them until asked), and for each WebSocket
  connection (200 spectators of one game).
- A parked game on disk: its folder, the journal and the record.

Usage: parking.py BUILD-DIR
"""
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "server"))
try:
    from serverlib import Server  # noqa: E402
except ImportError:
    print("parking.py: python3-websocket is not installed", file=sys.stderr)
    sys.exit(77)

TOKEN = "0123456789abcdef0123456789abcdef"
RUNS = 3
PARKED = 10000
CONNECTIONS = 200


def resident_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def folder_bytes(path):
    total = 0
    for root, _, files in os.walk(path):
        for name in files:
            total += os.path.getsize(os.path.join(root, name))
    return total


def parked_game(data, game, journal=None):
    """A game's folder as a parked game's is, its creator's token TOKEN."""
    folder = os.path.join(data, "games", game)
    os.makedirs(os.path.join(folder, "folder"))
    record = {"id": game, "creator": hashlib.sha256(TOKEN.encode()).hexdigest(),
              "invitations": [hashlib.sha256(b"%d" % slot).hexdigest() for slot in range(6)],
              "spectate": True, "spectator": hashlib.sha256(b"s").hexdigest(), "state": "playing", "seats": [],
              "keyboard": {"slot": 0, "private": False, "gameTurn": 0}, "end": None}
    with open(os.path.join(folder, "game.json"), "w") as f:
        json.dump(record, f)
    if journal:
        shutil.copy(journal, os.path.join(folder, "journal.qmj"))
    return folder


class Bench:
    def __init__(self, build, root):
        self.build = build
        self.root = root
        self.binary = os.path.join(build, "quelmordanix-server")
        self.program = os.path.join(build, "quelmordanix-remote")
        self.rows = []

    def server(self, data, args=()):
        return Server(self.binary, self.program, data, args=args)

    def row(self, what, figure):
        self.rows.append((what, figure))

    def journal(self, seed, keys):
        out = os.path.join(self.root, "journals")
        listed = subprocess.run([os.path.join(self.build, "qmx-randomplay"), "--first", str(seed), "--seeds", "1",
                                 "--keys", str(keys), "--list", "--journals", out, "--dir",
                                 os.path.join(self.root, "runs")], capture_output=True, text=True, check=True)
        return os.path.join(out, "seed-%d.qmj" % seed), listed.stdout.splitlines()[0]

    def bring_back(self, name, journal, game):
        data = os.path.join(self.root, "data-" + game)
        folder = parked_game(data, game, journal)
        times = []
        for _ in range(RUNS):
            server = self.server(data)
            start = time.monotonic()
            seat = server.client(game, TOKEN, sees_all=True)
            seat.until(lambda c: c.text() not in (None, "the game is coming back", "the game is starting")
                       and c.mode is not None, "the game back")
            times.append(time.monotonic() - start)
            resident = resident_kib(children(server.process.pid)[0])
            server.stop()
        with open(os.path.join(folder, "game.log")) as f:
            replays = f.read().count("all screens the same")
        if seat.text() == "the game is over" or replays != RUNS:
            raise SystemExit("parking.py: %s did not come back:\n%s" % (name, server.log()))
        self.row("bring back %s" % name, "%.2f s" % statistics.median(times))
        self.row("  its process then, waiting for a key (resident)", "%.1f MiB" % (resident / 1024))
        return folder

    def run(self):
        humans, said = self.journal(23, 27900)
        print("# " + said, file=sys.stderr)
        computers, said = self.journal(94, 3)
        print("# " + said, file=sys.stderr)
        folder = self.bring_back("two humans and two computers, 499 game turns (27,900 keys)", humans,
                                 "0000000000000023")
        self.bring_back("six computers, 569 game turns (3 keys)", computers, "0000000000000094")
        self.row("  parked on disk: its folder", "%.0f KiB" % (folder_bytes(folder) / 1024))
        self.row("  of which the journal", "%.0f KiB" % (os.path.getsize(os.path.join(folder, "journal.qmj")) / 1024))

        # A new game at its title, and the server at rest.
        data = os.path.join(self.root, "data")
        server = self.server(data, ["--spectators", str(CONNECTIONS), "--max-connections-per-address", "0"])
        time.sleep(0.5)
        rest = resident_kib(server.process.pid)
        game, token, answer = server.create()
        seat = server.client(game, token, sees_all=True)
        seat.until(lambda c: c.text() == "the setup", "the title")
        self.row("a new game's process, at its title (resident)",
                 "%.1f MiB" % (resident_kib(children(server.process.pid)[0]) / 1024))
        status, body = server.describe(game, token)
        before = resident_kib(server.process.pid)
        watchers = []
        for _ in range(CONNECTIONS):
            watcher = server.client(game, body["spectate"].rsplit("#", 1)[1], sees_all=True)
            watcher.until(lambda c: c.mode is not None, "a spectator's screen")
            watchers.append(watcher)
        after = resident_kib(server.process.pid)
        self.row("the server at rest (resident)", "%.1f MiB" % (rest / 1024))
        self.row("the server, for each connection", "%.1f KiB" % ((after - before) / CONNECTIONS))
        server.stop()

        # Parked games cost the server nothing until they are asked for.
        many = os.path.join(self.root, "many")
        for n in range(PARKED):
            parked_game(many, "%016x" % n)
        server = self.server(many)
        time.sleep(0.5)
        self.row("the server with %d parked games (resident)" % PARKED,
                 "%.1f MiB" % (resident_kib(server.process.pid) / 1024))
        server.stop()
        self.row("a parked game at its title, on disk", "%.1f KiB" % (folder_bytes(
            os.path.join(data, "games", game)) / 1024))

        width = max(len(what) for what, _ in self.rows)
        print("%-*s  %s" % (width, "game server: parking", "figure"))
        for what, figure in self.rows:
            print("%-*s  %s" % (width, what, figure))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = tempfile.mkdtemp(prefix="qmx-parking-")
    try:
        Bench(os.path.abspath(argv[1]), root).run()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
