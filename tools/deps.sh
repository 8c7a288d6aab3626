#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any are missing.
# Sourced by the other scripts; safe to run on its own.
set -euo pipefail

TOVREN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # The X11 backend, and its tests: a virtual display with a window manager
  # (openbox; fluxbox for the second run of the x11 tests, tools/run-tests.sh
  # wm-matrix), xdotool to drive it, xprop to see when the window manager is up.
  libx11-dev libxext-dev xvfb openbox fluxbox xdotool x11-utils
  # A compositing manager that the X11 tests of translucent windows start on
  # their display (they skip without it).
  xcompmgr
  # The Wayland backend (wayland-client, wayland-scanner with the xdg-shell
  # protocol, xkbcommon for the keyboard to come), and its tests: weston, run
  # headless by tools/with-weston.sh, with weston-screenshooter to read back.
  libwayland-dev wayland-protocols libxkbcommon-dev weston
  # The weston module that gives those tests a pointer and a keyboard to drive
  # (tests/wayland/seat/test_seat.c; the headless backend has no seat).
  libweston-10-dev
  # The text service (FreeType, fontconfig, the DejaVu faces) and the PNG
  # pictures the menu and text tests compare with.
  libfreetype-dev libfontconfig-dev fonts-dejavu-core libpng-dev
)

# Installs those of the named Debian packages that are missing.
tovren_install_packages() {
  local missing=()
  for p in "$@"; do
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

tovren_install_deps() { tovren_install_packages "${TOVREN_PACKAGES[@]}"; }

# Only for tools/run-fuzz.sh: clang, with libFuzzer and the sanitizers' run-time
# libraries. The build and the tests need neither.
TOVREN_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

tovren_install_fuzz_deps() { tovren_install_packages "${TOVREN_FUZZ_PACKAGES[@]}"; }

# Optional, for bench/blend_bench.cpp alone, which compares the blend with
# pixman and libyuv when they are there. Not installed by default:
#   (source tools/deps.sh && tovren_install_bench_deps)
TOVREN_BENCH_PACKAGES=(libpixman-1-dev libyuv-dev)

tovren_install_bench_deps() { tovren_install_packages "${TOVREN_BENCH_PACKAGES[@]}"; }

# Only for tools/shaped-window-picture.sh (the README's picture of the shaped
# window): a compositing manager for the translucency, ImageMagick for the
# backdrop window and the cropping, xwd for the screenshot.
TOVREN_PICTURE_PACKAGES=(xcompmgr imagemagick x11-apps)

tovren_install_picture_deps() { tovren_install_packages "${TOVREN_PICTURE_PACKAGES[@]}"; }

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  tovren_install_deps
fi
