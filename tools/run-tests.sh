#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   tools/run-tests.sh            the Debug build
#   tools/run-tests.sh asan       unit tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   tools/run-tests.sh tsan       tests under ThreadSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tovren_install_deps

preset="${1:-debug}"
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" -j2
