#!/usr/bin/env bash
# Runs a command on a private virtual X display with a window manager:
#   tools/with-xvfb.sh CMD [ARGS...]
#   TOVREN_WM=openbox|fluxbox|none tools/with-xvfb.sh CMD [ARGS...]
# Xvfb picks a free display number itself (-displayfd), so several runs can
# share a machine. The window manager (openbox unless TOVREN_WM says otherwise;
# none: no window manager at all) is started and waited for, because the X11
# tests check what a window manager does (frame extents, iconify, keyboard
# move). Everything is stopped whatever happens; the exit code is the command's.
set -euo pipefail

wm="${TOVREN_WM:-openbox}"
case "$wm" in
  openbox | fluxbox | none) ;;
  *) echo "with-xvfb: TOVREN_WM must be openbox, fluxbox or none (not '$wm')" >&2; exit 2 ;;
esac

if (($# == 0)); then
  echo "usage: $0 CMD [ARGS...]" >&2
  exit 2
fi

tools=(Xvfb xprop)
[ "$wm" = none ] || tools+=("$wm")
for tool in "${tools[@]}"; do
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
# What the window manager printed, for a command that has to explain a failure.
export TOVREN_WM_LOG="$workdir/wm.log"
# The command runs on this display, also in a Wayland session (a program of
# ours takes a Wayland compositor first).
unset WAYLAND_DISPLAY

start_openbox() {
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
  openbox --config-file "$workdir/rc.xml" >"$workdir/wm.log" 2>&1 &
  wm_pid=$!
}

start_fluxbox() {
  # A home of its own, so that nothing is read from or written to the user's
  # ~/.fluxbox; fluxbox fills in (and overwrites -rc with) its defaults when
  # that directory or one of its files is missing. The configuration: no
  # toolbar, a slit that hides (it is empty anyway), one workspace, focus on
  # click and for new windows, maximized windows over the whole screen, no
  # wallpaper (the style's would start a program), and empty key, menu and
  # apps files, so that nothing a test types or clicks does anything of its own.
  local home="$workdir/fluxbox"
  local dir="$home/.fluxbox"
  mkdir -p "$dir"
  local f
  for f in keys menu windowmenu apps startup slitlist; do : >"$dir/$f"; done
  echo 'background: none' >"$dir/overlay"
  cat >"$dir/init" <<EOF
session.configVersion: 13
session.keyFile: $dir/keys
session.menuFile: $dir/menu
session.appsFile: $dir/apps
session.slitlistFile: $dir/slitlist
session.styleOverlay: $dir/overlay
session.screen0.windowMenu: $dir/windowmenu
session.screen0.workspaces: 1
session.screen0.toolbar.visible: false
session.screen0.slit.autoHide: true
session.screen0.slit.maxOver: true
session.screen0.focusModel: ClickFocus
session.screen0.focusNewWindows: true
session.screen0.fullMaximization: true
session.screen0.windowPlacement: RowSmartPlacement
session.screen0.rootCommand:
EOF
  HOME="$home" fluxbox -rc "$dir/init" >"$workdir/wm.log" 2>&1 &
  wm_pid=$!
}

if [ "$wm" != none ]; then
  "start_$wm"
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
  # Announced is not yet taking windows: openbox announces itself before it
  # has finished starting, and a window mapped in between is never managed. It
  # is ready once it has managed a window (WM_STATE on it); a probe that went
  # unseen is replaced by another.
  if [ -n "$wm_ready" ]; then
    wm_ready=""
    for _ in $(seq 20); do
      xmessage -name tovren-wm-probe -title tovren-wm-probe probe >/dev/null 2>&1 &
      probe_pid=$!
      for _ in $(seq 20); do
        probe="$(xdotool search --name '^tovren-wm-probe$' 2>/dev/null | head -n 1 || true)"
        if [ -n "$probe" ] && xprop -id "$probe" WM_STATE 2>/dev/null | grep -q 'window state: Normal'; then
          wm_ready=1
          break
        fi
        sleep 0.1
      done
      kill "$probe_pid" 2>/dev/null || true
      wait "$probe_pid" 2>/dev/null || true
      [ -n "$wm_ready" ] && break
      kill -0 "$wm_pid" 2>/dev/null || break
    done
  fi
  if [ -z "$wm_ready" ]; then
    echo "with-xvfb: $wm did not start on $DISPLAY; its log:" >&2
    cat "$workdir/wm.log" >&2 || true
    exit 1
  fi
  # The probe's window is gone before the command starts.
  for _ in $(seq 50); do
    xdotool search --name '^tovren-wm-probe$' >/dev/null 2>&1 || break
    sleep 0.1
  done
fi

status=0
"$@" || status=$?
exit "$status"
