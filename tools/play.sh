#!/usr/bin/env bash
# Set-up and run: installs what is missing, builds the game and plays it headless with the autoplay bot.
# Extra arguments go to `ramwave autoplay` (see `ramwave autoplay --help`).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target ramwave
exec build/default/app/ramwave autoplay "$@"
