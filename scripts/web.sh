#!/usr/bin/env bash
# Builds the web viewer (WebAssembly module and page, with the samples beside it) into build-web and serves it
# on 127.0.0.1. Usage: scripts/web.sh [--port P] [--build-only]   (port 8000 by default)
# WEB_BUILD_DIR moves the build; KALVOR_NODE_PATH is where emscripten's optimiser finds Node's packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${WEB_BUILD_DIR:-$root/build-web}
port=8000
build_only=0
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=${2:?--port takes a number}; shift 2 ;;
    --build-only) build_only=1; shift ;;
    *) echo "usage: scripts/web.sh [--port P] [--build-only]" >&2; exit 2 ;;
  esac
done
if ! command -v emcmake >/dev/null 2>&1; then
  echo "web: emcmake not found (scripts/setup.sh installs emscripten)" >&2
  exit 1
fi
export NODE_PATH=${KALVOR_NODE_PATH:-/usr/share/nodejs}${NODE_PATH:+:$NODE_PATH}

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DKALVOR_DESKTOP=OFF -DKALVOR_TESTS=OFF
fi
cmake --build "$build_dir" -j 8
if [ "$build_only" -eq 1 ]; then exit 0; fi

echo "web: serving $build_dir (Ctrl+C stops)"
echo "http://127.0.0.1:$port/"
exec python3 -m http.server --bind 127.0.0.1 --directory "$build_dir" "$port"
