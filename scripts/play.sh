#!/usr/bin/env bash
# Builds Quelmordanix (installing what is missing on Debian, as root) and
# starts it in this terminal, or with --window in a window of its own.
# Arguments go to the game: its options and the name of a saved game.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" play >&2
cmake -S "$top" -B "$top/build/play" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build/play" --target quelmordanix >/dev/null
exec "$top/build/play/quelmordanix" "$@"
