#!/usr/bin/env bash
# Cross build for another processor and its tests under emulation, from a clean clone:
#   scripts/cross-test.sh aarch64 [cmake options...]
# Installs what it needs (Debian's cross compiler, qemu-user, the arm64 multiarch libpng; GoogleTest is built
# from Debian's sources in /usr/src/googletest), builds the core, kalvor_render and the tests that need no
# window into build-aarch64/ (NEON lanes, four-lane span), and runs under qemu-aarch64: the lane wrappers
# against x86's results, the golden table (its --span 8 cases skipped: ARM's span has four lanes and gives
# x86's span-4 bytes), the rotation table and the thread-count identity tests on the five small scenes of
# the parallel frame. Exits non-zero on any difference.
# BUILD_DIR overrides the build folder, JOBS the parallel jobs (default: every processor), KALVOR_MODELS the
# corpus folder (default ../shared/models).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-}
case "$target" in
  aarch64) ;;
  -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "usage: $0 aarch64 [cmake options...]" >&2; exit 2 ;;
esac
shift
build_dir=${BUILD_DIR:-$root/build-$target}
models=${KALVOR_MODELS:-$root/../shared/models}
start=$SECONDS

# ---- Packages: the arm64 architecture for the target's libraries, then what is missing.
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); else
    echo "cross-test: need root or sudo to install packages" >&2; exit 1
  fi
fi
packages=(g++-aarch64-linux-gnu qemu-user libsimde-dev googletest cmake ninja-build python3
          libpng-dev:arm64 zlib1g-dev:arm64)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then "${sudo_cmd[@]}" dpkg --add-architecture arm64; fi
  echo "cross-test: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

toolchain=$root/cmake/aarch64-linux-gnu.cmake
jobs=${JOBS:-$(nproc)}

# ---- GoogleTest for the target, from Debian's sources, installed inside the build folder.
gtest_prefix=$build_dir/googletest
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  cmake -S /usr/src/googletest -B "$build_dir/googletest-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
  cmake --build "$build_dir/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$build_dir/googletest-build" >/dev/null
fi

# ---- The project: no desktop, no web build.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$gtest_prefix" -DKALVOR_DESKTOP=OFF -DKALVOR_WEB=OFF -DKALVOR_MODELS="$models" "$@" \
  >/dev/null
cmake --build "$build_dir" -j "$jobs"
echo "cross-test: built in $((SECONDS - start)) s"

# ---- Under emulation: the wrappers, the golden table, the thread-count identity tests.
run_start=$SECONDS
# Emulation is slow: of the parallel frame's scenes, the five small ones (the large model and the two trail
# scenes, a minute and a half each under emulation, run natively and under ThreadSanitizer). A parametrised
# test's name ends in two spaces and its parameter.
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" \
  -R '^conversion_lanes_neon$|^golden_frames$|ParallelClear|WorkerPool|PhasedWork|RowBands|FrameRotation|ParallelFrameTest\..*/(Torus|TorusZoomedIn|TorusZoomedOut|HeartCornersOffScreen|StillLifeTabAndMaps)  '
echo "cross-test: tests under qemu-$target in $((SECONDS - run_start)) s"
