#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Arguments go to cmake's configure step
# (e.g. -DKALVOR_MODELS=FOLDER for the tests that read a corpus of real model files).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$@"
build_dir=${BUILD_DIR:-$root/build}
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
