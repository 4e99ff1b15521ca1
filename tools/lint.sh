#!/usr/bin/env bash
# Format and static checks: clang-format over every tracked .h and .cpp file (nothing may differ), then
# clang-tidy with .clang-tidy over every file of the Clang build outside tests/ and bench/ (any finding
# fails); the tests and benchmarks are compiled with warnings fatal by GCC and by Clang in CI instead,
# which keeps CI's time in bounds on two cores.
# Usage: tools/lint.sh [preset]   (default: clang; CI: ci-clang). Configures the preset, builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-clang}"
tools/deps.sh clang
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
cmake --preset "$preset" >/dev/null
run-clang-tidy -quiet -j "$(nproc)" -p "build/$preset" "^$PWD/(platform|runtime|game|play|menu|combat|ramp|ocean|app|tools)/"
