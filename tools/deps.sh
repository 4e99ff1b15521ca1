#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
# Usage: tools/deps.sh [clang]   (clang: also the Clang compiler, clang-format and clang-tidy)
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libbullet-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # The window: SDL2, OpenGL through Mesa (llvmpipe renders headless through EGL), Dear ImGui, stb and
  # the DejaVu font; Xvfb for the real-window smoke test. libsdl2 loads EGL and GL at run time, so the
  # Mesa drivers are listed even though nothing depends on them.
  libsdl2-dev libsdl2-mixer-dev libimgui-dev libstb-dev fonts-dejavu-core
  libgl1-mesa-dri libegl1 libegl-mesa0 libegl-dev libgl-dev libopengl-dev
  xvfb xauth
  # Sound: SDL2_mixer plays MIDI through FluidSynth with a small General MIDI soundfont.
  timgm6mb-soundfont
  # The install check validates the desktop entry and the AppStream metainfo.
  desktop-file-utils appstream
)
if [ "${1:-}" = clang ]; then
  packages+=(clang clang-format clang-tidy)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "ramwave: installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
