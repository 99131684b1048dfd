#!/usr/bin/env bash
# Builds a fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs it for the given
# number of seconds (default 60) on a copy of its seed corpus and of its
# regression files. Further arguments go to libFuzzer (e.g. -fork=4).
# Exits non-zero on a finding; the input is kept in build/fuzz/artifacts/.
#
#   run.sh [load|journal] [seconds] [libFuzzer options]
#
# load (the default): any bytes as a saved game; journal: any bytes as a
# journal to replay.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
target=load
if [ "${1:-}" = load ] || [ "${1:-}" = journal ]; then
  target=$1
  shift
fi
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
