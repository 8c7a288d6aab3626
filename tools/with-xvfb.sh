#!/usr/bin/env bash
# Runs a command on a private virtual X display with a window manager:
#   tools/with-xvfb.sh CMD [ARGS...]
# Xvfb picks a free display number itself (-displayfd), so several runs can
# share a machine. openbox is started and waited for, because the X11 tests
# check what a window manager does (frame extents, iconify, keyboard move).
# Both are stopped whatever happens; the exit code is the command's.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with-xvfb: '$tool' not found (run tools/deps.sh)" >&2; exit 2; }
done

workdir="$(mktemp -d "${TMPDIR:-/tmp}/tovren-xvfb.XXXXXX")"
xvfb_pid=""
wm_pid=""

stop_all() {
  local pid
  for pid in "$wm_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    # Give it a moment to go quietly, then make sure it is gone.
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Xvfb writes the display number it chose, then a newline, once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
for _ in $(seq 200); do
  if grep -q '^[0-9]\+$' "$workdir/display" 2>/dev/null; then
    display=":$(head -n1 "$workdir/display")"
    break
  fi
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "with-xvfb: Xvfb did not start; its log:" >&2
  cat "$workdir/xvfb.log" >&2 || true
  exit 1
fi
export DISPLAY="$display"

# A minimal configuration: no desktop margins, windows placed where asked, and
# no key bindings or menus of its own that a test could trigger by accident.
cat >"$workdir/rc.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
EOF
openbox --config-file "$workdir/rc.xml" >"$workdir/openbox.log" 2>&1 &
wm_pid=$!

# The window manager is up once it has announced itself on the root window.
wm_ready=""
for _ in $(seq 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm_ready=1
    break
  fi
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$wm_ready" ]; then
  echo "with-xvfb: openbox did not start on $DISPLAY; its log:" >&2
  cat "$workdir/openbox.log" >&2 || true
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
