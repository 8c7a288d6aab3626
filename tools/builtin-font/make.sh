#!/usr/bin/env bash
# Regenerates platform/text/builtin_face_data.inc from the X11 misc-fixed 6x13
# font:   tools/builtin-font/make.sh [FONT.pcf.gz]
# The font comes with the Debian package xfonts-base (not needed to build or
# test: the generated table is committed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
font="${1:-/usr/share/fonts/X11/misc/6x13.pcf.gz}"
tool="$(mktemp)"
trap 'rm -f "$tool"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra -Werror "$here/make-builtin-font.cpp" \
  $(pkg-config --cflags --libs freetype2) -o "$tool"
"$tool" "$font" > "$here/../../platform/text/builtin_face_data.inc"
