#!/usr/bin/env python3
"""The figures of bench/run.sh, printed as one table.

- Self-play speed: whole games of six computer players on 32 systems with 8
  black holes, fog of war off and on, every screen drawn into the headless
  page: game turns per second (selfplay_bench) and instructions per game turn
  (callgrind on qmx-sim, the start-up counted apart and taken off).
- The rasteriser: whole 720 x 400 pictures per second of a busy page, colour
  and monochrome (raster_bench).
- The terminal program as a player runs it, through a pseudo-terminal
  (TERM=xterm-256color, 80 x 25): the bytes sent for each key step next to the
  minimum for the cells the step changed, the start-up time to the title box,
  the CPU used while the game waits for a key and while the fanfare plays.
- Peak resident memory of a whole game, headless and in the terminal.
- The window (window_bench.py): CPU while it waits at the menu, while the
  cursor blinks and while an attack fleet blinks on the map, the time from
  a key to the changed picture.
- The speaker: samples its synthesiser makes per second, and the time from a
  tone's start in the program to its first sample taken by the audio device
  (SDL's dummy driver; the terminal runs above play into it too).

Usage: measure.py BUILD-DIR
"""
import fcntl
import json
import re
import resource
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

import window_bench
from cputime import process_cpu

QUIET = 0.4   # seconds without output that end a step
WAIT = 5.0    # the wait at the menu

# Headless key names to the bytes an xterm sends.
KEYS = {"{Enter}": b"\r", "{Right}": b"\x1b[C", "{Esc}": b"\x1b", "{Alt-X}": b"\x1bx"}


def key_bytes(name):
    return KEYS.get(name, name.encode())


def peak_rss_kib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Game:
    """quelmordanix on the slave side of a pty of 80 x 25."""

    def __init__(self, program, directory, saved, *options):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        # The speaker plays into SDL's dummy device: its whole path is
        # measured, and nothing is heard.
        env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8", LANG="C.UTF-8", SDL_AUDIODRIVER="dummy")
        for remote in ("SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"):
            env.pop(remote, None)
        env.pop("NO_COLOR", None)
        self.started = time.monotonic()

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.process = subprocess.Popen([program, *options, saved], cwd=directory, env=env, stdin=slave, stdout=slave,
                                        stderr=slave, preexec_fn=own_terminal, close_fds=True)
        os.close(slave)
        self.master = master

    def read_until_quiet(self, quiet=QUIET):
        """Bytes read until the output rests; and the time of the last byte."""
        count, last = 0, time.monotonic()
        while True:
            ready, _, _ = select.select([self.master], [], [], quiet)
            if not ready:
                return count, last
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return count, last
            if not data:
                return count, last
            count += len(data)
            last = time.monotonic()

    def step(self, key, quiet=QUIET):
        """Sends a key; bytes of the answer, CPU seconds and wall seconds used."""
        cpu = process_cpu(self.process.pid)
        sent = time.monotonic()
        os.write(self.master, key_bytes(key))
        count, last = self.read_until_quiet(quiet)
        return count, process_cpu(self.process.pid) - cpu, last - sent

    def quit(self):
        for key in ("{Alt-X}", "y", "{Enter}"):
            os.write(self.master, key_bytes(key))
            time.sleep(0.1)
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.master)


GAME = ["--systems", "32", "--holes", "8", "--speed", "2", "--computers", "6"]
SEEDS = (1, 2, 3)


def selfplay_speed(build):
    """Game turns per second of whole games, by fog of war setting."""
    out = subprocess.run([os.path.join(build, "bench", "selfplay_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    speeds = {}
    for result in json.loads(out)["benchmarks"]:
        fog = re.search(r"fog:(\d)", result["name"]).group(1)
        speeds[fog] = result["turns/s"]
    return speeds


def raster_speed(build):
    """Whole pictures per second, by colour or monochrome look."""
    out = subprocess.run([os.path.join(build, "bench", "raster_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return {re.search(r"mono:(\d)", r["name"]).group(1): r["pictures/s"] for r in json.loads(out)["benchmarks"]}


def synth_speed(build):
    """Samples per second of the speaker's synthesiser, by tune."""
    out = subprocess.run([os.path.join(build, "bench", "synth_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return {r["name"]: r["samples/s"] for r in json.loads(out)["benchmarks"]}


def token_check(build):
    """Nanoseconds of one token check: a wrong token, a missing game."""
    out = subprocess.run([os.path.join(build, "bench", "token_bench"), "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    return {r["name"]: r["real_time"] for r in json.loads(out)["benchmarks"]}


def speaker_latency(build):
    """Milliseconds from a tone's start in the program to its first sample
    taken by SDL's (dummy) audio device: median, ninth decile, largest;
    with the device open, and opened again after a rest."""
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    out = subprocess.run([os.path.join(build, "bench", "speaker_latency")], env=env, check=True,
                         capture_output=True, text=True).stdout
    return [[float(word) for word in line.split()] for line in out.strip().split("\n")]


def instructions(sim, fog, seed, turns=None):
    """Instructions of one qmx-sim game, and the game turns it played."""
    command = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", sim, "--seed", str(seed),
               "--fog", str(fog)] + GAME + (["--turns", str(turns)] if turns is not None else [])
    run = subprocess.run(command, check=True, capture_output=True, text=True)
    collected = int(re.search(r"Collected : (\d+)", run.stderr).group(1))
    return collected, json.loads(run.stdout)["turns_played"]


def instructions_per_turn(sim, fog):
    total, played = 0, 0
    for seed in SEEDS:
        whole, turns = instructions(sim, fog, seed)
        start, _ = instructions(sim, fog, seed, turns=0)
        total += whole - start
        played += turns
    return total / played


def peak_rss_of_game(games):
    """Peak resident memory of a whole game, fog of war on, in MiB."""
    out = subprocess.run([games, "peak", "1"], check=True, capture_output=True, text=True).stdout
    return int(out) / 1024


def terminal(program, games, rows):
    directory = tempfile.mkdtemp(prefix="qmx-bench-")
    try:
        subprocess.run([games, "write", directory], check=True)
        steps = subprocess.run([games, "cells", directory], check=True, capture_output=True,
                               text=True).stdout.splitlines()

        game = Game(program, directory, "REFRESH.QMX")
        first, last = game.read_until_quiet()
        rows.append(("start-up to the title box", "%.0f ms" % ((last - game.started) * 1000), ""))
        for number, line in enumerate(steps):
            name, key, cells, minimum = line.split("\t")
            count = first if number == 0 else game.step(key)[0]
            target = "< 64 bytes" if name == "picker move" else ""
            rows.append(("bytes sent: " + name, "%d (minimum %s for %s cells)" % (count, minimum, cells), target))
        cpu = process_cpu(game.process.pid)
        time.sleep(WAIT)
        waited = process_cpu(game.process.pid) - cpu
        rows.append(("CPU while waiting %.0f s for a key at the menu" % WAIT, "%.2f %% of a core" % (100 * waited / WAIT),
                     "< 1 %"))
        with_sound = peak_rss_kib(game.process.pid) / 1024
        game.quit()
        # The same steps muted: the program that never loads the sound
        # module and the SDL libraries under it.
        game = Game(program, directory, "REFRESH.QMX", "--mute")
        game.read_until_quiet()
        for line in steps[1:]:
            game.step(line.split("\t")[1])
        rows.append(("peak resident memory, terminal program, muted", "%.1f MiB" % (peak_rss_kib(game.process.pid) / 1024),
                     "< 8 MiB"))
        rows.append(("peak resident memory, terminal program, with sound (SDL's dummy device)", "%.1f MiB" % with_sound,
                     ""))
        game.quit()

        # The fanfare is silent on a terminal: the step ends when the box
        # announcing the player who is out shows after it.
        game = Game(program, directory, "FANFARE.QMX")
        game.read_until_quiet()
        game.step("{Enter}")
        game.step("{Enter}")
        _, cpu, wall = game.step("T", quiet=2.0)
        rows.append(("CPU during the fanfare (step of %.1f s)" % wall, "%.2f %% of a core" % (100 * cpu / wall), "< 1 %"))
        game.quit()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1])
    sim = os.path.join(build, "qmx-sim")
    rows = []
    speeds = selfplay_speed(build)
    for fog in ("0", "1"):
        rows.append(("self-play 6 x 32, fog %s: game turns per second" % fog, "%.0f" % speeds[fog], ">= 25000"))
    if shutil.which("valgrind"):
        for fog in (0, 1):
            rows.append(("self-play 6 x 32, fog %d: instructions per game turn" % fog,
                         "%.0f" % instructions_per_turn(sim, fog), ""))
    pictures = raster_speed(build)
    for mono, look in (("0", "colour"), ("1", "monochrome")):
        # A window at 70 frames a second needs far fewer.
        rows.append(("rasteriser, %s: whole 720 x 400 pictures per second" % look, "%.0f" % pictures[mono], ">= 700"))
    for name, tune in (("fanfare", "end-of-game tune"), ("beep", "hand-over beep")):
        speed = synth_speed(build)[name]
        # The stream needs 48000 a second.
        rows.append(("synthesiser, %s: samples per second" % tune,
                     "%.1f M (%.0f x the stream)" % (speed / 1e6, speed / 48000), ">= 100 x"))
    checks = token_check(build)
    rows.append(("game server: a token checked, wrong / for a missing game",
                 "%.0f / %.0f ns" % (checks["wrongToken"], checks["missingGame"]), "alike"))
    for (median, decile, worst), when in zip(speaker_latency(build), ("", ", after a rest")):
        rows.append(("speaker: tone start to the audio device%s, median / 9 in 10 / worst" % when,
                     "%.1f / %.1f / %.1f ms" % (median, decile, worst), "< 30 ms"))
    games = os.path.join(build, "bench", "qmx-bench-games")
    rows.append(("peak resident memory, whole headless game 6 x 32", "%.1f MiB" % peak_rss_of_game(games), "< 8 MiB"))
    terminal(os.path.join(build, "quelmordanix"), games, rows)
    window_bench.window(os.path.join(build, "quelmordanix"), rows)

    commit = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "rev-parse", "--short", "HEAD"],
                            capture_output=True, text=True).stdout.strip()
    dirty = subprocess.run(["git", "-C", os.path.dirname(os.path.abspath(__file__)), "status", "--porcelain",
                            "--untracked-files=no"], capture_output=True, text=True).stdout.strip()
    print("Measured on commit %s%s, %s" % (commit, " (with changes)" if dirty else "", time.strftime("%Y-%m-%d")))
    width = max(len(row[0]) for row in rows)
    value_width = max(len(row[1]) for row in rows)
    print("%-*s  %-*s  %s" % (width, "figure", value_width, "value", "target"))
    for name, value, target in rows:
        print("%-*s  %-*s  %s" % (width, name, value_width, value, target))


if __name__ == "__main__":
    main()
