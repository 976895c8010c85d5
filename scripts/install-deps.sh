#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the fuzzers and the
# benchmarks need, and the desktop's document opener (xdg-open) through which
# the program's help shows the manual. Safe to run again: it only installs
# what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  clang libclang-rt-14-dev
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  libgl-dev libgl1-mesa-dri libglu1-mesa-dev mesa-utils
  xvfb xauth x11-utils libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  glslang-dev glslang-tools spirv-tools
  libtinyxml2-dev libpugixml-dev libb64-dev libstb-dev libastcenc-dev
  libegl-dev libsquish-dev
  locales
  xdg-utils
)

# One question to dpkg for all of them: `make run` asks it every time.
missing=()
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
            awk '/ install ok installed$/ { print $1 }')
for p in "${packages[@]}"; do
  if ! grep -qx -- "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
