#!/usr/bin/env bash
# Installs the Debian 12 packages Tessaly needs to build, test and run.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES=(
  build-essential cmake ninja-build pkg-config python3
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libpng-dev libcairo2-dev
  qt6-base-dev libqt6opengl6-dev qt6-svg-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  xvfb xauth xdotool fonts-dejavu-core clang-format
  freedoom zdbsp chocolate-doom
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
