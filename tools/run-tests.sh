#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   tools/run-tests.sh            the Debug build
#   tools/run-tests.sh asan       unit and stress tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   tools/run-tests.sh tsan       thread, morph and stress tests under ThreadSanitizer
#                                 (the build preset builds only those; every test:
#                                 cmake --build build/tsan && ctest --test-dir build/tsan)
#   tools/run-tests.sh wm-matrix  the x11 tests of the Debug build again, on private
#                                 Xvfbs under fluxbox and with no window manager at
#                                 all (TOVREN_WM, tools/with-xvfb.sh)
# Tests labelled x11 need an X display, most of them with a window manager
# (openbox; those that need what another window manager lacks skip, naming
# it): they run on $DISPLAY when it is set and answers, else (and always with
# TOVREN_XVFB=1) on a private Xvfb with openbox (tools/with-xvfb.sh). Tests
# labelled wayland run on a private headless weston (tools/with-weston.sh),
# when the Wayland backend is built, with the test seat module loaded when it
# is built too. The other tests never need a display.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tovren_install_deps

preset="${1:-debug}"
if [ "$preset" = wm-matrix ]; then
  # Up to date already after the first form: nothing to build then.
  cmake --preset debug >/dev/null
  cmake --build --preset debug
  status=0
  for wm in fluxbox none; do
    echo "== the x11 tests under TOVREN_WM=$wm"
    TOVREN_WM="$wm" tools/with-xvfb.sh ctest --preset debug -L x11 || status=$?
  done
  exit "$status"
fi
cmake --preset "$preset"
cmake --build --preset "$preset"
if [ "$preset" = asan ] || [ "$preset" = tsan ]; then
  # The preset keeps to its labels, none of which needs a display.
  ctest --preset "$preset" -j2
  exit 0
fi
status=0
ctest --preset "$preset" -j2 -LE 'x11|wayland' || status=$?
if [ -n "${DISPLAY:-}" ] && [ -z "${TOVREN_XVFB:-}" ] && xprop -root >/dev/null 2>&1; then
  ctest --preset "$preset" -L x11 || status=$?
else
  tools/with-xvfb.sh ctest --preset "$preset" -L x11 || status=$?
fi
if ctest --preset "$preset" -L wayland -N | grep -q 'Total Tests: [1-9]'; then
  # With the test seat module when it was built (libweston-10-dev): the tests
  # of pointer and keyboard skip without it.
  seat="$PWD/build/$preset/tests/wayland/tovren-test-seat.so"
  if [ -f "$seat" ]; then
    TOVREN_WESTON_SEAT="$seat" tools/with-weston.sh ctest --preset "$preset" -L wayland || status=$?
  else
    tools/with-weston.sh ctest --preset "$preset" -L wayland || status=$?
  fi
fi
exit "$status"
