#!/usr/bin/env bash
# Set-up and test: installs what is missing, builds everything and runs the whole test suite.
# Usage: tools/test.sh [preset]   (default: default; also sanitize, ci, ci-sanitize)
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
tools/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
