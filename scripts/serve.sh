#!/usr/bin/env bash
# Builds the game server, the game program it runs for each game and the
# browser edition (installing what is missing on Debian, as root), then
# starts the server, which says the address to open in a web browser.
# Arguments go to the server: --listen 0.0.0.0:8080 takes players from other
# computers, --data DIR keeps the games elsewhere than ./quelmordanix-server.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/install-deps.sh" server >&2
"$top/scripts/web.sh" --build >&2
build="$top/build/play"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quelmordanix-server >/dev/null
if ninja -C "$build" -t query quelmordanix-remote >/dev/null 2>&1; then
  cmake --build "$build" --target quelmordanix-remote >/dev/null
fi
echo "serve.sh: open the address below in a web browser (Ctrl-C stops the server; its games come back when it starts again)" >&2
exec "$build/quelmordanix-server" --web "$top/build/web" "$@"
