#!/usr/bin/env bash
# Builds the browser edition into build/web/ (index.html, quelmordanix.js and
# quelmordanix.wasm, nothing else needed) and serves it at
# http://127.0.0.1:8000/ until Ctrl-C; --listen ADDRESS:PORT serves it there
# instead (0.0.0.0:8000 for the phones and tablets of the local network).
# With --build it only builds. Installs what is missing on Debian (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

serve=true
address=127.0.0.1
port=8000
case "${1:-}" in
  --build) serve=false ;;
  --listen)
    [[ "${2:-}" =~ ^(.+):([0-9]+)$ ]] || { echo "usage: web.sh --listen ADDRESS:PORT" >&2; exit 2; }
    address=${BASH_REMATCH[1]} port=${BASH_REMATCH[2]} ;;
  "") ;;
  *) echo "usage: web.sh [--build | --listen ADDRESS:PORT]" >&2; exit 2 ;;
esac

"$(dirname "$0")/install-deps.sh" web

# Emscripten's own JavaScript modules are Debian's, in /usr/share/nodejs; a
# Node.js from elsewhere first on the path does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian's emscripten comes with its system libraries built, in a cache it
# only reads. Another emscripten's cache, when one is named, goes in the
# user's own directory, never in one the user may not write.
if [ -n "${EM_CACHE:-}" ] && ! mkdir -p "$EM_CACHE" 2>/dev/null; then
  export EM_CACHE="$HOME/.emscripten_cache"
fi

build=build/emscripten
emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DQMX_WEB_DIR="$PWD/build/web" >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "web.sh: the page is in build/web/"

if $serve; then
  echo "web.sh: serving it at http://$address:$port/ (Ctrl-C stops)"
  exec python3 -m http.server "$port" --bind "$address" --directory build/web
fi
