#!/usr/bin/env bash
# Builds the .deb from a configured and built tree, unpacks it into a scratch root and runs the unpacked
# game from there: `ramwave --version`, `ramwave check` and a one-level `ramwave autoplay`. Also checks
# that a build with the tests and benchmarks off needs none of the test tools (configure only).
# Usage: tools/package.sh [BUILD_DIR]   (default: build/ci, the tree CI's suite stage builds)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/ci}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cmake --no-warn-unused-cli -S . -B "$scratch/no-tests" -G Ninja -DBUILD_TESTING=OFF -DRAMWAVE_BUILD_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb="$(ls "$scratch"/package/ramwave_*.deb)"
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends
dpkg -x "$deb" "$scratch/root"
game="$scratch/root/usr/bin/ramwave"
env -u RAMWAVE_CONTENT "$game" --version
env -u RAMWAVE_CONTENT "$game" check | tail -1
env -u RAMWAVE_CONTENT HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data" \
  "$game" autoplay --levels 1 >"$scratch/autoplay.txt" || { tail -20 "$scratch/autoplay.txt"; exit 1; }
grep -E "^  (outcome|levels won):" "$scratch/autoplay.txt"
