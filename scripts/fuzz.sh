#!/usr/bin/env bash
# Builds the model-file fuzz target in build-fuzz (clang, libFuzzer, ASan + UBSan) and runs it for a bounded
# time over the seed corpus. Usage: scripts/fuzz.sh [seconds] (default 120). Exits non-zero on a finding.
# FUZZ_JOBS=N runs N worker processes (libFuzzer's fork mode); FUZZ_BUILD_DIR moves the build; FUZZ_ARGS adds
# libFuzzer flags (e.g. -ignore_crashes=1 to go on after a finding in fork mode).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
models="$root/../shared/models"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKALVOR_FUZZ=ON -DKALVOR_SANITIZE=ON -DKALVOR_DESKTOP=OFF -DKALVOR_TESTS=OFF
fi
cmake --build "$build_dir" -j 8 --target fuzz_model make_fuzz_seeds

# Seeds and findings are made afresh each run; the corpus that the fuzzer grows stays in the build directory.
seeds="$build_dir/seeds"
corpus="$build_dir/corpus"
findings="$build_dir/findings"
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$corpus" "$findings"
"$build_dir/make_fuzz_seeds" "$seeds"
if [ -d "$models" ]; then
  # Real files, read from the shared corpus at run time; the one far above the store's capacity is left out
  # (over_capacity.3ds covers that at a tenth of the size).
  find "$models" -maxdepth 1 -type f -iname '*.3ds' -size -200k -exec cp {} "$seeds/" \;
else
  echo "fuzz: $models not found, running on the hand-made seeds only" >&2
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
args=(-dict="$root/tests/fuzz/3ds.dict" -max_len=200000 -timeout=60 -rss_limit_mb=4096
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/")
if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
read -r -a extra <<< "${FUZZ_ARGS:-}"
args+=("${extra[@]}")

echo "== fuzz: $seconds s, $jobs job(s), corpus $corpus"
status=0
"$build_dir/fuzz_model" "${args[@]}" "$corpus" "$seeds" || status=$?
if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
  echo "fuzz: FINDING (exit $status); inputs in $findings:" >&2
  ls -l "$findings" >&2
  exit 1
fi
echo "fuzz: no finding; corpus holds $(find "$corpus" -type f | wc -l) inputs"
