#!/usr/bin/env bash
# Set-up and test: installs what is missing, builds everything and runs the whole test suite.
# Usage: tools/test.sh [preset]   (default: default; also sanitize, clang, ci, ci-sanitize, ci-clang)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
case "$preset" in
  *clang) tools/deps.sh clang ;;
  *) tools/deps.sh ;;
esac
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
