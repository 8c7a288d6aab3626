#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any are missing.
# Sourced by the other scripts; safe to run on its own.
set -euo pipefail

TOVREN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # The X11 backend, and its tests: a virtual display with a window manager,
  # xdotool to drive it, xprop to see when the window manager is up.
  libx11-dev libxext-dev xvfb openbox xdotool x11-utils
  # The menu renderer (FreeType, fontconfig, the DejaVu faces) and the PNG
  # pictures its tests compare with.
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev
)

tovren_install_deps() {
  local missing=()
  for p in "${TOVREN_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  tovren_install_deps
fi
