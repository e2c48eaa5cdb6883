#!/usr/bin/env bash
# A contact sheet of kalvor-thumbnailer's thumbnails: the samples, the generated test models and, when the
# corpus is beside the checkout (../shared/models), its models; one labelled tile each. It prints the
# milliseconds each thumbnail took with process start: wall clock, and the processor time the process used
# (perf's task-clock, where perf is installed), which a loaded machine inflates far less.
#   scripts/contact_sheet.sh [BUILD] [OUT.png]      (default build/ and build/contact_sheet.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$build/contact_sheet.png}
size=${SIZE:-256}
thumbnailer=$build/kalvor-thumbnailer
[ -x "$thumbnailer" ] || { echo "contact_sheet: no $thumbnailer; build first" >&2; exit 1; }
command -v montage >/dev/null || { echo "contact_sheet: needs ImageMagick's montage (scripts/setup.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
models=("$root"/samples/*.3ds "$build"/models/*.3ds "$build"/models/*.glb)
if [ -d "$root/../shared/models" ]; then models+=("$root"/../shared/models/*.[3][dD][sS]); fi
tiles=()
printf '%-36s %8s %8s\n' model wall_ms cpu_ms
for model in "${models[@]}"; do
  [ -f "$model" ] || continue
  name=$(basename "$model")
  tile=$work/$(printf '%03d' ${#tiles[@]}).png
  run=("$thumbnailer" -s "$size" "$model" "$tile")
  command -v perf >/dev/null && run=(perf stat -x, -e task-clock -o "$work/cpu" "${run[@]}")
  start=$(date +%s%N)
  if "${run[@]}" 2>"$work/err"; then
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    cpu=$( [ -f "$work/cpu" ] && awk -F, '/task-clock/ {printf "%.1f", $1}' "$work/cpu" || echo -)
    printf '%-36s %8d %8s\n' "$name" "$ms" "$cpu"
    tiles+=(-label "$name" "$tile")
  else
    printf '%-36s %8s %8s  %s\n' "$name" - - "$(tail -1 "$work/err")"
  fi
done
montage -background '#808080' -fill white -pointsize 14 "${tiles[@]}" -tile 6x -geometry +4+4 "$out"
echo "contact_sheet: $out"
