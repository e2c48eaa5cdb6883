#!/usr/bin/env bash
# Builds the web viewer into build-web and serves its folder build-web/site (the page, its service worker, the
# samples, the single-thread and the threaded module; relative addresses only, so any static host can serve it)
# on 127.0.0.1 with the headers that isolate the page (COOP same-origin, COEP credentialless), so that it runs
# threaded. Usage: scripts/web.sh [--port P] [--build-only]   (port 8000 by default)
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

echo "web: serving $build_dir/site (Ctrl+C stops)"
exec python3 "$root/scripts/web_serve.py" --port "$port" "$build_dir/site"
