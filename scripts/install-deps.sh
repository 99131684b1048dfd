#!/usr/bin/env bash
# Installs the Debian packages that are missing for one purpose:
#
#   install-deps.sh play   building and playing (compiler, CMake, Ninja, the
#                          libraries, the font); the default
#   install-deps.sh web    building the browser edition
#   install-deps.sh server building the game server (Boost, OpenSSL), with
#                          the game and the browser edition it serves
#   install-deps.sh test   everything the whole test suite needs: the above,
#                          and the test tools (sanitizer runtimes, valgrind,
#                          tmux, faketime, X and browser test drivers, the
#                          Debian packaging tools, ...)
set -euo pipefail

play=(g++ cmake ninja-build python3 libncurses-dev libsdl2-dev libpng-dev console-data
  libboost1.81-dev libboost-json1.81-dev libssl-dev)
web=(emscripten cmake ninja-build python3 console-data libboost1.81-dev libboost-json1.81-dev)
server=("${play[@]}" "${web[@]}")
test=("${server[@]}" libgtest-dev libgmock-dev libbenchmark-dev tmux locales faketime
  clang-14 libclang-rt-14-dev valgrind xvfb xauth xdotool chromium chromium-driver python3-selenium
  python3-pil dpkg-dev desktop-file-utils python3-xlib openbox imagemagick openssl python3-websocket)

# Players get no recommended extras; the test machine takes Debian's usual set.
lean=(--no-install-recommends)
case "${1:-play}" in
  play) packages=("${play[@]}") ;;
  web) packages=("${web[@]}") ;;
  server) packages=("${server[@]}") ;;
  test) packages=("${test[@]}"); lean=() ;;
  *) echo "usage: install-deps.sh [play|web|server|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${lean[@]}" "${missing[@]}" >/dev/null
fi
