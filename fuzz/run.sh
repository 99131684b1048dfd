#!/usr/bin/env bash
# Builds a fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs it for the given
# number of seconds (default 60) on a copy of its seed corpus and of its
# regression files. Further arguments go to libFuzzer (e.g. -fork=4).
# Exits non-zero on a finding; the input is kept in build/fuzz/artifacts/.
#
#   run.sh [load|journal|frame|http|stream] [seconds] [libFuzzer options]
#
# load (the default): any bytes as a saved game; journal: any bytes as a
# journal to replay; frame: as the messages of a player's connection to
# the game server; http: as a request to the game server; stream: as the
# server's stream to a game's process.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
target=load
case ${1:-} in
  load | journal | frame | http | stream)
    target=$1
    shift
    ;;
esac
seconds=${1:-60}
shift || true
build=${QMX_FUZZ_BUILD:-$root/build/fuzz}
compiler=${QMX_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" --target "${target}_fuzzer"

case $target in
  # 40 KB holds the largest game with a good number of fleets in flight.
  load)
    seeds=("$here/corpus" "$here/regressions" "$root/tests/game/fuzz_regressions")
    options=(-max_len=40000 -dict="$here/load.dict")
    ;;
  # 16 KB holds a few hundred keys and a loaded game.
  journal)
    seeds=("$here/journals" "$root/tests/journal/fuzz_regressions")
    options=(-max_len=16000)
    ;;
  # A few messages, a request at the server's limit, some hundred frames.
  frame)
    seeds=("$here/frames" "$root/tests/server/fuzz_regressions/frames")
    options=(-max_len=2048)
    ;;
  http)
    seeds=("$here/requests" "$root/tests/server/fuzz_regressions/requests")
    options=(-max_len=9000 -dict="$here/http.dict")
    ;;
  stream)
    seeds=("$here/streams" "$root/tests/remote/fuzz_regressions")
    options=(-max_len=4096)
    ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/qmx-fuzz-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
for dir in "${seeds[@]}"; do
  if compgen -G "$dir/*" >/dev/null; then cp "$dir"/* "$work"/; fi
done
mkdir -p "$build/artifacts"

# An input that runs 10 s counts as a hang.
"$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 "${options[@]}" \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 "$@" "$work"
