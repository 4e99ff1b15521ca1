#!/usr/bin/env bash
# Set-up and play: installs what is missing, builds the game and opens its window. Where there is no
# display it says so and plays headless with the autoplay bot instead.
# Extra arguments go to `ramwave play` (see `ramwave play --help`), or to `ramwave autoplay` without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target ramwave
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/default/app/ramwave play "$@"
fi
echo "ramwave: no display here (DISPLAY and WAYLAND_DISPLAY are unset): playing headless with the autoplay bot" >&2
exec build/default/app/ramwave autoplay "$@"
