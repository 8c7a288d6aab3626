#!/usr/bin/env bash
# Start-up of the demo against the two peers in ../shared/peers (or PEERS=DIR),
# measured side by side in one run on one private Xvfb with openbox:
#   bench/first_frame.sh [RUNS]        (default 21 runs of each, alternating)
# Each run is a whole process up to its first frame on the X server: the demo
# with --exit-after-first-frame (Release build), the Qt 6 frameless peer with
# --first-frame (built when qt6-base-dev is installed; INSTALL_QT=1 installs
# it), and the bare Xlib client. Prints the median wall time, CPU time (user +
# system) and peak resident memory of each, and the ratios demo/peer.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-21}"
peers="${PEERS:-$PWD/../shared/peers}"
. tools/deps.sh
tovren_install_deps
tovren_install_packages python3
if [ -n "${INSTALL_QT:-}" ]; then tovren_install_packages qt6-base-dev; fi

cmake --preset release >/dev/null
cmake --build --preset release --target LustrelDemo >/dev/null
work="$PWD/build/first-frame"
mkdir -p "$work"
g++ -O2 "$peers/xlib-bare/main.cpp" -o "$work/xlib-bare" -lX11
g++ -O2 bench/run_measured.cpp -o "$work/run_measured"
programs=("demo:$PWD/build/release/demo/LustrelDemo --exit-after-first-frame" "xlib:$work/xlib-bare")
if pkg-config --exists Qt6Widgets 2>/dev/null; then
  g++ -O2 -std=c++17 -fPIC "$peers/qt-frameless/main.cpp" -o "$work/qt-frameless" $(pkg-config --cflags --libs Qt6Widgets)
  programs+=("qt:$work/qt-frameless --first-frame")
else
  echo "first-frame: qt6-base-dev is not installed (INSTALL_QT=1 installs it): the Qt peer is left out" >&2
fi

cat >"$work/measure.py" <<'PY'
# Runs under the private display: RUNS rounds, each program once per round,
# each through the small launcher that measures it.
import shlex, statistics, subprocess, sys
launcher, runs = sys.argv[1], int(sys.argv[2])
programs = [entry.split(":", 1) for entry in sys.argv[3:]]
rows = {name: [] for name, _ in programs}
for _ in range(runs):
    for name, command in programs:
        done = subprocess.run([launcher] + shlex.split(command), capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"first-frame: {name} failed: {done.stderr}")
        wall, cpu, rss = (int(x) for x in done.stdout.split()[-3:])
        rows[name].append((wall / 1000, cpu / 1000, rss / 1024))
med = {n: tuple(statistics.median(v[i] for v in r) for i in range(3)) for n, r in rows.items()}
print(f"{'program':<8} {'runs':>4} {'wall ms':>8} {'cpu ms':>8} {'peak MB':>8}")
for n, (w, c, m) in med.items():
    print(f"{n:<8} {len(rows[n]):>4} {w:>8.1f} {c:>8.1f} {m:>8.1f}")
d = med["demo"]
for peer in ("qt", "xlib"):
    if peer in med:
        p = med[peer]
        print(f"demo/{peer}: wall {d[0] / p[0]:.2f}  cpu {d[1] / p[1]:.2f}  memory {d[2] / p[2]:.2f}")
PY
tools/with-xvfb.sh python3 "$work/measure.py" "$work/run_measured" "$runs" "${programs[@]}"
