#!/usr/bin/env bash
# tools/check-includes.sh passes on this source tree and fails on each planted
# include that breaks a layer rule (each case on its own small tree).
#   tests/CheckIncludes.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
check="$source_dir/tools/check-includes.sh"
status=0

if ! out="$("$check" "$source_dir")"; then
  echo "the source tree breaks the include rules:"
  echo "$out"
  status=1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# file | include line | whether the rules allow it
cases=(
  'platform/gdi_planted.cpp|#include "classlib/SysUtils.h"|no'
  'platform/backends/x11/x11_planted.cpp|#include "morphbitbutton/MorphBitButton.h"|no'
  'classlib/Planted.cpp|#include "platform/gdi_internal.h"|no'
  'controlmenu/Planted.cpp|#include "platform/backends/headless/headless.h"|no'
  'demo/Planted.cpp|#include "platform/text/text_engine.h"|no'
  'frame/Planted.cpp|#include <X11/Xlib.h>|no'
  'platform/user_planted.cpp|#include <X11/Xutil.h>|no'
  'classlib/Planted.cpp|#include <ft2build.h>|no'
  'platform/gdi_planted.cpp|#include FT_FREETYPE_H|no'
  'platform/menu/planted.cpp|#include <fontconfig/fontconfig.h>|no'
  'classlib/Planted.cpp|#include "platform/windows.h"|yes'
  'platform/backends/x11/x11_planted.cpp|#include <X11/Xlib.h>|yes'
  'tests/x11/PlantedTest.cpp|#include <X11/Xlib.h>|yes'
  'platform/text/planted.cpp|#include <ft2build.h>|yes'
  'platform/user_planted.cpp|#include "platform/user_internal.h"|yes'
  'platform/user_planted.cpp|#include <wayland-client.h>|no'
  'classlib/Planted.cpp|#include "xdg-shell-client-protocol.h"|no'
  'platform/backends/wayland/wayland_planted.cpp|#include <wayland-client.h>|yes'
  'tests/wayland/PlantedTest.cpp|#include "xdg-shell-client-protocol.h"|yes'
)
n=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line allowed <<<"$c"
  n=$((n + 1))
  tree="$work/$n"
  mkdir -p "$tree/$(dirname "$file")"
  printf '// planted\n%s\n' "$line" >"$tree/$file"
  if "$check" "$tree" >"$tree.out"; then verdict=yes; else verdict=no; fi
  if [ "$verdict" != "$allowed" ]; then
    echo "$file with '$line': expected allowed=$allowed, the check said $verdict:"
    cat "$tree.out"
    status=1
  elif [ "$allowed" = no ] && ! grep -q "^$file:2:" "$tree.out"; then
    echo "$file with '$line': refused, but the report does not name the file and line:"
    cat "$tree.out"
    status=1
  fi
done
exit $status
