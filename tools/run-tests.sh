#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   tools/run-tests.sh            the Debug build
#   tools/run-tests.sh asan       unit and stress tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   tools/run-tests.sh tsan       thread, morph and stress tests under ThreadSanitizer
#                                 (every test: ctest --test-dir build/tsan after this)
# Tests labelled x11 need an X display with a window manager (they expect
# openbox): they run on $DISPLAY when it is set and answers, else (and always
# with TOVREN_XVFB=1) on a private Xvfb with openbox (tools/with-xvfb.sh). Tests
# labelled wayland need a private headless weston and run apart from these:
#   tools/with-weston.sh ctest --test-dir build/debug -L wayland
# (.ci/run does that). The other tests never need a display.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tovren_install_deps

preset="${1:-debug}"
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
exit "$status"
