#!/usr/bin/env bash
# The demo's tour on the X display in DISPLAY (tools/demo.sh runs it under
# tools/with-xvfb.sh):
#   tools/demo-tour.sh LUSTRELDEMO PICTURE_DIR
# Starts the demo, drives it with xdotool, saves 1-start.png, 2-close-fading.png,
# 3-control-menu.png, 4-maximized.png, 5-restored.png, and ends it with its
# close button. Exits 0 only when the demo ended by itself with status 0.
set -euo pipefail
demo="$1"
out="$2"
rm -f "$out"/[0-9]-*.png

"$demo" &
pid=$!
stop_demo() { kill "$pid" 2>/dev/null || true; }
trap stop_demo EXIT

# What the tour saw, for a failure that happened elsewhere (a CI machine):
# the demo's state and threads, the window manager's, and the windows on the
# display.
explain() {
  echo "demo-tour: $1" >&2
  { ps -o pid,stat,etime,wchan:20,cmd -p "$pid" || true
    if command -v gdb >/dev/null && kill -0 "$pid" 2>/dev/null; then
      gdb -p "$pid" -batch -ex 'thread apply all bt' 2>/dev/null | grep -E '^(#|Thread)' || true
    fi
    ps -o pid,stat,etime,wchan:20,cmd -C openbox,fluxbox || true
    xprop -root _NET_CLIENT_LIST || true
    xwininfo -name 0 2>&1 | grep -E 'Window id|Map State|Override' || true
    xwininfo -root -tree 2>&1 | head -n 60 || true
    if [ -n "${TOVREN_WM_LOG:-}" ] && [ -s "$TOVREN_WM_LOG" ]; then
      echo "the window manager's log:"
      cat "$TOVREN_WM_LOG" || true
    fi
  } >&2
  exit 1
}

# The form's window, found by its title (the form's Caption, "0") among the
# window manager's clients once the window manager shows it (_NET_WM_STATE
# aside, a managed and mapped window is in _NET_CLIENT_LIST with WM_STATE
# Normal). A generous deadline: a loaded machine may take a while.
find_window() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
    xprop -id "$id" WM_NAME 2>/dev/null | grep -q '= "0"$' || continue
    xprop -id "$id" WM_STATE 2>/dev/null | grep -q 'window state: Normal' || continue
    echo "$((id))"
    return
  done
}
window=""
for _ in $(seq 600); do
  window="$(find_window)"
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { wait "$pid" || true; echo "demo-tour: the demo ended before its window showed" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || explain "no window titled 0 within a minute"
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y, WIDTH, HEIGHT

# Client positions of the form's buttons (their centres).
at() { echo "$((X + $1)) $((Y + $2))"; }
sysmenu=$(at 20 17)
maximize=$(at 380 17)
close=$(at 408 17)

# A picture of the screen around the window (the window manager's work area
# when it is maximized).
shot() {
  sleep "${2:-0.3}"
  xwd -root -silent | convert xwd:- -crop "$3" +repage "$out/$1"
}
around="$((WIDTH + 40))x$((HEIGHT + 40))+$((X - 20))+$((Y - 20))"

shot 1-start.png 0.5 "$around"
xdotool mousemove $close
shot 2-close-fading.png 0.15 "$around"
xdotool mousemove $sysmenu click 1
shot 3-control-menu.png 0.5 "$((WIDTH + 40))x$((HEIGHT + 120))+$((X - 20))+$((Y - 20))"
xdotool key Escape
xdotool mousemove $maximize click 1
sleep 0.5
shot 4-maximized.png 0.3 "$(xdpyinfo | awk '/dimensions:/ {print $2}')+0+0"
# Restore: the control menu's first item, by its mnemonic.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 20))" "$((Y + 17))" click 1
sleep 0.5
xdotool key r
shot 5-restored.png 0.5 "$around"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove "$((X + 408))" "$((Y + 17))" click 1

status=0
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  explain "the demo did not end after a click on its close button"
fi
wait "$pid" || status=$?
trap - EXIT
if [ "$status" -ne 0 ]; then
  echo "demo-tour: the demo ended with status $status" >&2
  exit 1
fi
echo "demo-tour: the demo ended with status 0"
