#!/usr/bin/env bash
# Builds Quelmordanix and runs the whole test suite: a normal build with
# warnings as errors, then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer. Installs what is missing on Debian (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

"$(dirname "$0")/install-deps.sh" test

jobs=$(nproc)
for variant in release sanitize; do
  dir=build/$variant
  # The tests and the benchmarks are optional for players, never here.
  flags=(-DQMX_WERROR=ON -DCMAKE_REQUIRE_FIND_PACKAGE_GTest=ON -DCMAKE_REQUIRE_FIND_PACKAGE_benchmark=ON)
  [ "$variant" = sanitize ] && flags+=(-DQMX_SANITIZE=ON)
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($variant build)"
  # A failing build variant stops the run, so that the last summary line
  # printed is the one that failed.
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
done
