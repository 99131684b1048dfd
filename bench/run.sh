#!/usr/bin/env bash
# Builds Quelmordanix for speed (build/bench, Release) and prints the table of
# its measured costs: self-play speed and instructions per game turn, whole
# pictures the rasteriser draws per second, samples the speaker's synthesiser
# makes per second and the time from a tone to the audio device, what the
# game server spends on a token that opens nothing, bytes sent
# to a terminal per key step, CPU while waiting and during the fanfare, peak
# memory and start-up time; in the window (under Xvfb), CPU while waiting and
# while the cursor or an attack fleet blinks, and the time from a key to the
# changed picture; and, in a second table, the
# browser edition's budgets (bench/web.py: its compressed size, the time to
# the title box, the browser's CPU while the game waits); and, in a third,
# what a game costs the game server (bench/parking.py: the time to bring back
# a parked game of 500 game turns, the memory of a game's process and of the
# server for each connection, a parked game's files), and what playing costs
# (bench/online.py: the time from a key at a client to its changed screen
# over loopback, the server's and a game program's CPU and memory at rest
# and in play). Needs valgrind for
# the instruction counts, the window's test tools (Debian's python3 with
# python3-xlib and PIL, Xvfb, openbox, xdotool) for the window, and
# emscripten, chromium, chromedriver and python3-selenium for the browser,
# python3-websocket for the server.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build/bench
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_REQUIRE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target selfplay_bench raster_bench synth_bench token_bench speaker_latency qmx-sim quelmordanix qmx-bench-games \
  quelmordanix-server quelmordanix-remote qmx-randomplay >/dev/null
# Debian's interpreter has the window's Python packages.
python=$(command -v /usr/bin/python3 || command -v python3)
"$python" bench/measure.py "$dir"
bash scripts/web.sh --build >/dev/null
"$python" bench/web.py build/web
"$python" bench/parking.py "$dir"
"$python" bench/online.py "$dir"
