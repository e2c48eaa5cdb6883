#!/usr/bin/env bash
# The full soak run, by hand: builds, then drives a viewer under its own Xvfb with ten minutes of random keys
# and prints the figures (resident memory, frame rate and costs). Takes tests/e2e/soak.py's options, and the
# viewer's own arguments after `--`:  scripts/soak.sh --seed 7 -- --threads 4
# VIEWER=kalvor_sse2 picks the other program; MODEL another model (default: the torus sample).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
build_dir=${BUILD_DIR:-$root/build}
viewer=${VIEWER:-kalvor_sse2}
if [ -z "${VIEWER:-}" ] && grep -qw avx /proc/cpuinfo; then viewer=kalvor_avx; fi
model=${MODEL:-$root/samples/torus.3ds}
exec python3 "$root/tests/e2e/soak.py" --program "$build_dir/$viewer" --model "$model" "$@"
