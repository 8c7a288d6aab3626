#!/usr/bin/env bash
# Installs what is missing, builds LustrelDemo (Release) and runs it:
#   tools/demo.sh
# In a desktop session the demo runs there until you close it: on its Wayland
# compositor (WAYLAND_DISPLAY) when there is one, else on its X display
# (DISPLAY set and answering). Without one (or with TOVREN_XVFB=1) it runs on
# a private Xvfb with openbox and takes a short tour with xdotool, saving a PNG
# of each step into build/demo-pictures (TOVREN_DEMO_PICTURES=DIR to choose):
# the form as it starts, the mouse on the close button half-way through its
# fade, the control menu open from the system-menu button, maximized, restored.
# The tour ends with a click on the close button; the exit status is 0 only
# when the demo ended by itself with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tovren_install_deps
tovren_install_packages x11-apps imagemagick

cmake --preset release >/dev/null
cmake --build --preset release --target LustrelDemo
demo="$PWD/build/release/demo/LustrelDemo"

# A desktop session: the demo runs natively on its Wayland compositor when
# there is one (the program's own choice), else on its X display.
wayland_socket="${WAYLAND_DISPLAY:-}"
[ -z "$wayland_socket" ] || [ "${wayland_socket#/}" != "$wayland_socket" ] || wayland_socket="${XDG_RUNTIME_DIR:-}/$wayland_socket"
if [ -z "${TOVREN_XVFB:-}" ] && [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "$wayland_socket" ]; then
  exec "$demo"
fi
if [ -n "${DISPLAY:-}" ] && [ -z "${TOVREN_XVFB:-}" ] && xprop -root >/dev/null 2>&1; then
  exec "$demo"
fi
pictures="${TOVREN_DEMO_PICTURES:-$PWD/build/demo-pictures}"
mkdir -p "$pictures"
tools/with-xvfb.sh tools/demo-tour.sh "$demo" "$pictures"
echo "demo: pictures of the tour in $pictures"
