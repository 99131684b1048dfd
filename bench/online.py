#!/usr/bin/env python3
"""Online play's figures, printed as a table like measure.py's: the real
game server (quelmordanix-server) on 127.0.0.1 running the real game program
(quelmordanix-remote), played by bots on the real protocol (docs/PROTOCOL.md)
over loopback.

- The time from a key sent by a client to the changed screen at that client:
  a bot at its menu bar, Right and Left in turn, each key sent once the
  screen of the one before is whole, faster than a seat may type on a
  server with its limits (the server is given none); the median, the 99th
  percentile and the worst of many.
- At rest: several games, each at its first player's menu bar with its bot
  connected, for a while: the server's CPU and resident memory, and its
  memory beyond a server without games, per game; a game's program, its CPU
  and resident memory.
- In play: the server's and the game program's CPU for each key of the
  measure above, and their share of a core while it ran; the program's peak
  resident memory.

CPU is counted with every thread the process ran, ended ones too
(cputime.py).

Usage: online.py BUILD-DIR      (needs python3-websocket; Debian's python3)
"""
import http.client
import json
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

import websocket

from cputime import process_cpu

GAMES = 8
REST = 5.0      # seconds at rest measured
KEYS = 2000     # keys of the latency measure
QUIET = 0.15    # seconds without a frame that end a setup step
TIMEOUT = 20.0  # a hang guard

ENTER, RIGHT, LEFT = 0x1C0D, 0x4D00, 0x4B00
# From the title to the first player's menu bar of a game of the default
# settings (one human against the computer): the title, six questions, the
# name, the hand-over message.
TO_MENU = [ENTER] * 9


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except OSError:
                pass
    return found


class Bot:
    """A seat's WebSocket: the screen its frames make."""

    def __init__(self, address, game, token):
        self.game = game
        self.ws = websocket.create_connection("ws://%s/api/games/%s/play" % (address, game), timeout=TIMEOUT)
        raw = token.encode()
        self.ws.send_binary(bytes([17]) + struct.pack("<H", len(raw)) + raw)
        self.cells = bytearray(b" \x07" * 2000)
        self.cursor = None

    def key(self, code):
        self.ws.send_binary(bytes([32]) + struct.pack("<H", code))

    def take(self):
        """One frame onto the screen."""
        data = self.ws.recv()
        if data[0] == 1:
            first, count = struct.unpack("<HH", data[1:5])
            self.cells[2 * first:2 * (first + count)] = data[5:]
        elif data[0] == 2:
            self.cursor = data[1:]
        elif data[0] == 3:
            self.cells[:] = b" \x07" * 2000

    def screen(self):
        return bytes(self.cells), self.cursor

    def settle(self):
        """Frames until none comes for a while."""
        self.ws.settimeout(QUIET)
        try:
            while True:
                self.take()
        except websocket.WebSocketTimeoutException:
            pass
        self.ws.settimeout(TIMEOUT)

    def until(self, screen):
        while self.screen() != screen:
            self.take()

    def close(self):
        self.ws.close()


def new_game(address):
    connection = http.client.HTTPConnection(address, timeout=TIMEOUT)
    connection.request("POST", "/api/games")
    game = json.loads(connection.getresponse().read())
    connection.close()
    return game["game"], game["token"]


def to_menu(address):
    bot = Bot(address, *new_game(address))
    bot.settle()
    for key in TO_MENU:
        bot.key(key)
        bot.settle()
    return bot


def main():
    build = os.path.abspath(sys.argv[1])
    data = tempfile.mkdtemp(prefix="qmx-online-bench-")
    server = subprocess.Popen([os.path.join(build, "quelmordanix-server"), "--listen", "127.0.0.1:0", "--data", data,
                               "--game-program", os.path.join(build, "quelmordanix-remote"),
                               "--max-keys-per-second", "0"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = re.search(r"http://(\S+)/", server.stdout.readline().decode()).group(1)
    rows = []
    bots = []
    try:
        time.sleep(REST / 5)
        bare = memory_kib(server.pid, "VmRSS")
        made = []
        threads = [threading.Thread(target=lambda: made.append(to_menu(address))) for _ in range(GAMES)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        bots = made
        programs = children(server.pid)

        # At rest.
        before = [process_cpu(pid) for pid in [server.pid] + programs]
        time.sleep(REST)
        after = [process_cpu(pid) for pid in [server.pid] + programs]
        spent = [(b - a) / REST * 100 for a, b in zip(before, after)]
        rss = memory_kib(server.pid, "VmRSS")
        rows.append(("server at rest, %d games with a player each: CPU, resident memory" % GAMES,
                     "%.2f %% of a core, %.1f MiB" % (spent[0], rss / 1024), ""))
        rows.append(("server memory per game (beyond a server without games)",
                     "%.0f KiB" % ((rss - bare) / GAMES), ""))
        program_rss = [memory_kib(pid, "VmRSS") for pid in programs]
        rows.append(("a game's program at rest: CPU, resident memory (mean of %d)" % len(programs),
                     "%.2f %% of a core, %.1f MiB" % (statistics.mean(spent[1:]), statistics.mean(program_rss) / 1024),
                     ""))

        # In play: one bot at its menu bar, Right and Left in turn.
        bot = bots[0]
        program = next(pid for pid in programs
                       if os.readlink("/proc/%d/cwd" % pid) == os.path.join(data, "games", bot.game, "folder"))
        pages = []
        for key in (RIGHT, LEFT):
            bot.key(key)
            bot.settle()
            pages.append(bot.screen())
        if pages[0] == pages[1]:
            raise RuntimeError("Right and Left at the menu bar show the same screen")
        times = []
        cpu_before = (process_cpu(server.pid), process_cpu(program))
        started = time.perf_counter()
        for n in range(KEYS):
            sent = time.perf_counter()
            bot.key((RIGHT, LEFT)[n % 2])
            bot.until(pages[n % 2])
            times.append((time.perf_counter() - sent) * 1000)
        elapsed = time.perf_counter() - started
        cpu_after = (process_cpu(server.pid), process_cpu(program))
        times.sort()
        rows.append(("a key at a client to its changed screen, loopback: median / 99th percentile / worst of %d"
                     % KEYS, "%.2f / %.2f / %.2f ms" % (statistics.median(times), times[int(len(times) * 0.99)],
                                                         times[-1]), "< 50 ms"))
        for name, a, b in (("server", cpu_before[0], cpu_after[0]), ("the game's program", cpu_before[1],
                                                                      cpu_after[1])):
            rows.append(("%s in play: CPU per key, share of a core" % name,
                         "%.0f us, %.0f %%" % ((b - a) / KEYS * 1e6, (b - a) / elapsed * 100), ""))
        rows.append(("the game's program in play: peak resident memory",
                     "%.1f MiB" % (memory_kib(program, "VmHWM") / 1024), ""))
    finally:
        for bot in bots:
            bot.close()
        server.terminate()
        server.wait()
        shutil.rmtree(data, ignore_errors=True)

    print("Online play (server and game program of %s)" % build)
    width = max(len(row[0]) for row in rows)
    value_width = max(len(row[1]) for row in rows)
    print("%-*s  %-*s  %s" % (width, "figure", value_width, "value", "target"))
    for name, value, target in rows:
        print("%-*s  %-*s  %s" % (width, name, value_width, value, target))


if __name__ == "__main__":
    main()
