#!/usr/bin/env bash
# Builds the saved-game load fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs it for the given
# number of seconds (default 60) on a copy of the seed corpus and of the
# regression files. Further arguments go to libFuzzer (e.g. -fork=4).
# Exits non-zero on a finding; the input is kept in build/fuzz/artifacts/.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${1:-60}
shift || true
build=${QMX_FUZZ_BUILD:-$root/build/fuzz}
compiler=${QMX_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++)}

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$build" --target load_fuzzer

work=$(mktemp -d "${TMPDIR:-/tmp}/qmx-fuzz-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
for seeds in "$here/corpus" "$here/regressions" "$root/tests/game/fuzz_regressions"; do
  if compgen -G "$seeds/*" >/dev/null; then cp "$seeds"/* "$work"/; fi
done
mkdir -p "$build/artifacts"

# 40 KB holds the largest game with a good number of fleets in flight; an
# input that runs 10 s counts as a hang.
"$build/load_fuzzer" -max_total_time="$seconds" -max_len=40000 -timeout=10 \
  -dict="$here/load.dict" -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$@" "$work"
