#!/usr/bin/env bash
# Sets up the machine, builds, and shows a sample model (or the given one).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
model=${1:-$root/samples/torus.3ds}
if [ -x "$build_dir/kalvor" ] && [ -n "${DISPLAY:-}" ]; then
  exec "$build_dir/kalvor" "$model"
fi
# No display (or no desktop viewers built): render the first frame headless instead.
"$build_dir/kalvor_render" --model "$model" --out "$build_dir/frame.png"
echo "no display: wrote the first frame to $build_dir/frame.png"
