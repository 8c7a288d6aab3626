#!/usr/bin/env bash
# The layers' include rules, checked on the sources under ROOT (default: this
# checkout):   tools/check-includes.sh [ROOT]
#
#   1. The platform layer never includes the class library or a component unit:
#      arrows point down only.
#   2. The class library, the units and the deliverables reach the platform
#      through its public headers only: no display backend's headers, no
#      internal headers (*_internal.h, handles.h, user_movesize.h), nothing of
#      the text service's inside (platform/text/).
#   3. Xlib and its extensions are the X11 backend's alone (and the X11 tests'
#      and their support headers', which talk to the X server themselves).
#   4. FreeType and fontconfig are the text service's alone.
#   5. libwayland's headers and the generated protocol headers are the Wayland
#      backend's alone (and the Wayland tests').
#
# Prints each include that breaks a rule, with the rule, and exits 1 when there
# is one; exits 0 and prints nothing otherwise.
set -uo pipefail
shopt -s lastpipe  # report runs in this shell, so that it can set failed
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

units="classlib frame thread controlmenu morphbitbutton package"
above_platform="$units demo examples tools/palette-host"
failed=0

# report RULE: reads grep -n output (file:line:text) and prints each hit with the rule.
report() {
  local rule="$1" hit
  while IFS= read -r hit; do
    [ -n "$hit" ] || continue
    echo "$hit"
    echo "    breaks: $rule"
    failed=1
  done
}

# sources DIR...: the C++ files under the directories that exist.
sources() {
  local dirs=() d
  for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -gt 0 ] || return 0
  find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
    -not -path '*/build/*' | sort
}

includes() {  # includes PATTERN FILE...: the #include lines matching PATTERN
  local pattern="$1"
  shift
  [ $# -gt 0 ] || return 0
  grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$@"
}

mapfile -t platform_files < <(sources platform)
unit_alternation="$(echo "$units" | tr ' ' '|')"
includes "($unit_alternation)/" "${platform_files[@]}" \
  | report "the platform layer includes the class library or a unit"

mapfile -t upper_files < <(sources $above_platform)
includes 'platform/(backends/|text/|.*_internal\.h|handles\.h|user_movesize\.h)' "${upper_files[@]}" \
  | report "code above the platform includes a backend's or the platform's internal header"

mapfile -t all_files < <(sources platform $above_platform tests bench fuzz)
xlib_allowed='^(platform/backends/x11/|tests/x11[a-z]*/|tests/support/(X11Probe|Compositor)\.h:)'
includes 'X11/' "${all_files[@]}" | grep -vE "$xlib_allowed" \
  | report "Xlib is included outside the X11 backend"

wayland_allowed='^(platform/backends/wayland/|tests/wayland/)'
includes '(wayland-[a-z-]+\.h|xdg-[a-z-]+-protocol\.h)' "${all_files[@]}" | grep -vE "$wayland_allowed" \
  | report "libwayland is included outside the Wayland backend"

text_allowed='^platform/text/'
includes '(ft2build\.h|freetype/|fontconfig/)' "${all_files[@]}" | grep -vE "$text_allowed" \
  | report "FreeType or fontconfig is included outside the text service"
# FreeType's own include style names its headers through macros.
grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]+FT_' "${all_files[@]}" /dev/null | grep -vE "$text_allowed" \
  | report "FreeType or fontconfig is included outside the text service"

exit $failed
