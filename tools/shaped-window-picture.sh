#!/usr/bin/env bash
# The picture of examples/shaped_window in the README:
#   tools/shaped-window-picture.sh [OUTPUT.png]     (docs/shaped-window.png by default)
# Builds the example (debug preset) and runs it on a private Xvfb with openbox
# and the xcompmgr compositing manager, over a window showing a checkerboard
# with a red stripe, so that both its shape and its translucency show; saves
# the screen around it and ends it with its close button.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != --on-display ]; then
  . tools/deps.sh
  tovren_install_deps
  tovren_install_picture_deps
  cmake --preset debug >/dev/null
  cmake --build --preset debug --target shaped_window
  exec tools/with-xvfb.sh "$0" --on-display "$PWD/build/debug/examples/shaped_window/shaped_window" \
    "$(realpath -m "${1:-docs/shaped-window.png}")"
fi
program="$2"
out="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/tovren-picture.XXXXXX")"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

xcompmgr >"$work/xcompmgr.log" 2>&1 &
pids+=($!)
convert -size 640x480 pattern:checkerboard -fill '#c04040' -draw 'rectangle 0,230 640,250' "$work/backdrop.png"
display -geometry +100+60 -title backdrop "$work/backdrop.png" &
pids+=($!)
timeout 60 xdotool search --sync --name '^backdrop$' >/dev/null

"$program" &
pid=$!
pids+=("$pid")
window="$(timeout 60 xdotool search --sync --name '^Shaped window$' | head -n1)"
for _ in $(seq 200); do
  xprop -id "$window" WM_STATE 2>/dev/null | grep -q 'window state: Normal' && break
  sleep 0.1
done
# The compositor paints the window shortly after it maps.
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT
xwd -root -silent | convert xwd:- -crop "$((WIDTH + 40))x$((HEIGHT + 40))+$((X - 20))+$((Y - 20))" +repage "$out"

# The close button: 25 x 18 at (301, 8) in the client area.
xdotool mousemove "$((X + 313))" "$((Y + 17))" click 1
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "shaped-window-picture: the example did not end after a click on its close button" >&2
  exit 1
fi
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "shaped-window-picture: the example ended with status $status" >&2
  exit 1
fi
echo "shaped-window-picture: $out"
