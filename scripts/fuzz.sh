#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, ASan + UBSan) and runs them for a bounded time:
# fuzz_model (model file images, over the seed corpus) for two thirds of it, fuzz_raster (single faces into the
# rasterizers) for the rest. Usage: scripts/fuzz.sh [seconds] (default 120). Exits non-zero on a finding.
# FUZZ_JOBS=N runs N worker processes (libFuzzer's fork mode); FUZZ_BUILD_DIR moves the build; FUZZ_ARGS adds
# libFuzzer flags (e.g. -ignore_crashes=1 to go on after a finding in fork mode); FUZZ_TARGETS picks targets.
# KALVOR_MODELS names a folder of real model files to add to the seeds (default ../shared/models), if present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-120}
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-fuzz_model fuzz_raster}
models=${KALVOR_MODELS:-$root/../shared/models}

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DKALVOR_FUZZ=ON -DKALVOR_SANITIZE=ON -DKALVOR_DESKTOP=OFF -DKALVOR_TESTS=OFF
fi
cmake --build "$build_dir" -j 8 --target fuzz_model fuzz_raster make_fuzz_seeds

# Seeds and findings are made afresh each run; the corpora that the fuzzers grow stay in the build directory.
seeds="$build_dir/seeds"
findings="$build_dir/findings"
rm -rf "$seeds" "$findings"
mkdir -p "$seeds" "$findings"
"$build_dir/make_fuzz_seeds" "$seeds"
if [ -d "$models" ]; then
  # Real files, read from the corpus at run time; the one far above the store's capacity is left out
  # (over_capacity.3ds covers that at a tenth of the size).
  find "$models" -maxdepth 1 -type f -iname '*.3ds' -size -200k -exec cp {} "$seeds/" \;
else
  echo "fuzz: $models not found, running on the hand-made seeds only" >&2
fi
find "$root/samples" -maxdepth 1 -type f -iname '*.3ds' -exec cp {} "$seeds/" \; 2>/dev/null || true

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
read -r -a extra <<< "${FUZZ_ARGS:-}"

# run_target NAME SECONDS [libFuzzer flags...] -- [corpus dirs...]
status=0
run_target() {
  local name=$1 time=$2
  shift 2
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local args=(-timeout=60 -rss_limit_mb=4096 -max_total_time="$time" -print_final_stats=1
              -artifact_prefix="$findings/" "${flags[@]}")
  if [ "$jobs" -gt 1 ]; then args+=(-fork="$jobs"); fi
  args+=("${extra[@]}")
  mkdir -p "$1"
  echo "== fuzz: $name, $time s, $jobs job(s), corpus $1"
  "$build_dir/$name" "${args[@]}" "$@" || status=$?
  echo "fuzz: $name corpus holds $(find "$1" -type f | wc -l) inputs"
}

model_time=$(( seconds * 2 / 3 ))
for target in $targets; do
  case $target in
    fuzz_model)
      if [ "$targets" = fuzz_model ]; then model_time=$seconds; fi
      # One dictionary of every format's tokens (libFuzzer takes one).
      cat "$root"/tests/fuzz/*.dict > "$build_dir/models.dict"
      run_target fuzz_model "$model_time" -dict="$build_dir/models.dict" -max_len=200000 -- \
        "$build_dir/corpus" "$seeds" ;;
    fuzz_raster)
      raster_time=$(( seconds - model_time ))
      if [ "$targets" = fuzz_raster ]; then raster_time=$seconds; fi
      run_target fuzz_raster "$raster_time" -max_len=256 -- "$build_dir/corpus-raster" ;;
    *) echo "fuzz: unknown target $target" >&2; exit 2 ;;
  esac
done

if [ "$status" -ne 0 ] || [ -n "$(ls -A "$findings")" ]; then
  echo "fuzz: FINDING (exit $status); inputs in $findings:" >&2
  ls -l "$findings" >&2
  exit 1
fi
echo "fuzz: no finding"
