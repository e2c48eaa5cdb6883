#!/usr/bin/env bash
# Builds the Debian package kalvor_VERSION_amd64.deb from a clean clone of this repository's current commit
# (uncommitted changes are not in it) into build-package/ (or the folder given), and runs lintian on it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build-package}")
if [ "${KALVOR_SKIP_SETUP:-}" != 1 ]; then "$root/scripts/setup.sh"; fi
start=$SECONDS
rm -rf "$out"
mkdir -p "$out"
git clone --quiet --no-local "$root" "$out/kalvor"
cd "$out/kalvor"
echo "package: building from commit $(git rev-parse --short HEAD)"
DEB_BUILD_OPTIONS="parallel=${KALVOR_PACKAGE_JOBS:-8}" dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1 || {
  tail -40 "$out/build.log" >&2
  echo "package: dpkg-buildpackage failed (the whole log: $out/build.log)" >&2
  exit 1
}
deb=$(ls "$out"/kalvor_*.deb)
echo "package: $deb"
# Every tag down to the pedantic ones; an error fails the build. ("running with root privileges" is lintian's
# own remark, not a tag.)
status=0
lintian --display-info --pedantic --fail-on error "$deb" >"$out/lintian.txt" 2>&1 || status=$?
grep -v '^running with root privileges' "$out/lintian.txt" || true
if [ "$status" -ne 0 ]; then echo "package: lintian reports errors" >&2; exit 1; fi
echo "package: lintian: $(grep -c '^[EWIPX]: ' "$out/lintian.txt" || true) tags"
echo "package: done in $((SECONDS - start)) s"
