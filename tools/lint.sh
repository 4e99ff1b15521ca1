#!/usr/bin/env bash
# Format and static checks: clang-format over every tracked .h and .cpp file (nothing may differ), then
# clang-tidy with .clang-tidy over every file of the Clang build outside tests/ and bench/ (any finding
# fails); the tests and benchmarks are compiled with warnings fatal by GCC and by Clang in CI instead,
# which keeps CI's time in bounds on two cores. With `tests` after the preset, clang-tidy covers tests/
# too: each test program parses GoogleTest, so that doubles the CPU time (some 2,500 CPU-s
# against 1,250), more than CI's budget has room for.
# Usage: tools/lint.sh [preset] [tests]   (default: clang; CI: ci-clang). Configures the preset, builds
# nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-clang}"
tools/deps.sh clang
git ls-files -z '*.h' '*.cpp' | xargs -0 clang-format --dry-run -Werror
cmake --preset "$preset" >/dev/null
folders="platform|runtime|game|play|menu|combat|ramp|ocean|app|tools"
[[ "${2:-}" == tests ]] && folders+="|tests"
run-clang-tidy -quiet -j "$(nproc)" -p "build/$preset" "^$PWD/($folders)/"
