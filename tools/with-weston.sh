#!/usr/bin/env bash
# Runs a command on a private, headless Wayland compositor:
#   tools/with-weston.sh CMD [ARGS...]
# weston runs with its headless backend and the pixman renderer (so that
# weston-screenshooter can read the output back; it needs --debug too) in a
# runtime directory of its own, with a configuration that turns off what would
# change pixels or state under a test: fades and animations, the panel, the
# screen lock. WAYLAND_DISPLAY and XDG_RUNTIME_DIR name it for the command;
# TOVREN_WESTON_LOG names its log. It is stopped whatever happens; the exit code
# is the command's. The headless backend has no seat: when TOVREN_WESTON_SEAT
# names the test seat module (tovren-test-seat.so, built with the tests), weston
# loads it, and the tests drive a pointer and a keyboard through it.
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

command -v weston >/dev/null || { echo "with-weston: 'weston' not found (run tools/deps.sh)" >&2; exit 2; }
modules=()
if [ -n "${TOVREN_WESTON_SEAT:-}" ]; then
  # weston reads a comma-separated list, and a relative name in its own directory.
  case "$TOVREN_WESTON_SEAT" in
    *,* | [!/]*) echo "with-weston: TOVREN_WESTON_SEAT must be an absolute path without commas" >&2; exit 2 ;;
  esac
  [ -f "$TOVREN_WESTON_SEAT" ] || { echo "with-weston: no seat module at $TOVREN_WESTON_SEAT" >&2; exit 2; }
  modules=(--modules="$TOVREN_WESTON_SEAT")
fi

workdir="$(mktemp -d "${TMPDIR:-/tmp}/tovren-weston.XXXXXX")"
chmod 0700 "$workdir"
runtime="$workdir/runtime"
mkdir -m 0700 "$runtime"
weston_pid=""

stop_all() {
  if [ -n "$weston_pid" ]; then
    kill "$weston_pid" 2>/dev/null || true
    # Give it a moment to go quietly, then make sure it is gone.
    for _ in $(seq 50); do kill -0 "$weston_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cat >"$workdir/weston.ini" <<'EOF'
[core]
shell=desktop-shell.so
idle-time=0

[shell]
animation=none
startup-animation=none
close-animation=none
focus-animation=none
panel-position=none
locking=false
background-color=0xff000000
EOF

socket="tovren-$$"
XDG_RUNTIME_DIR="$runtime" weston "${modules[@]}" --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  --use-pixman --debug --width=1024 --height=768 --config="$workdir/weston.ini" \
  >"$workdir/weston.log" 2>&1 &
weston_pid=$!

# The socket exists once weston takes clients; the seat's, made by the module
# that weston loads after it made its own, once the seat takes commands.
last="$runtime/$socket"
((${#modules[@]})) && last="$runtime/$socket-seat"
ready=""
for _ in $(seq 300); do
  if [ -S "$last" ]; then
    ready=1
    break
  fi
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.02
done
if [ -z "$ready" ]; then
  echo "with-weston: weston did not start; its log:" >&2
  cat "$workdir/weston.log" >&2 || true
  exit 1
fi

export XDG_RUNTIME_DIR="$runtime"
export WAYLAND_DISPLAY="$socket"
export TOVREN_WESTON_LOG="$workdir/weston.log"
# Nothing of the command's goes to an X display by mistake.
unset DISPLAY
status=0
"$@" || status=$?
exit "$status"
