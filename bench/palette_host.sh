#!/usr/bin/env bash
# Time and peak memory of the palette host loading, installing and unloading
# the component package, against the same host loading nothing (--no-package).
# Runs both N times, alternately, and prints the medians and their ratios. The
# host measures itself (--measure: from the start of main to its end, and the
# peak resident set size from getrusage).
#   bench/palette_host.sh [N] [BUILD_DIR]      (default 21, build/release)
set -euo pipefail
n="${1:-21}"
build="${2:-build/release}"
host="$build/tools/palette-host/tovren-palette"
package="$build/package/libTovrenPkg.so"
for f in "$host" "$package"; do
  [ -e "$f" ] || { echo "palette_host.sh: $f is missing (cmake --build $build --target tovren-palette TovrenPkg)" >&2; exit 1; }
done

measure() {  # prints "<microseconds> <KB>"
  "$host" --measure "$@" 2>&1 >/dev/null | sed -n 's/^measure: \([0-9]*\) us, \([0-9]*\) KB$/\1 \2/p'
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

base_t=() base_m=() pkg_t=() pkg_m=()
for ((i = 0; i < n; i++)); do
  read -r t m < <(measure --no-package); base_t+=("$t"); base_m+=("$m")
  read -r t m < <(measure "$package"); pkg_t+=("$t"); pkg_m+=("$m")
done
bt=$(printf '%s\n' "${base_t[@]}" | median); bm=$(printf '%s\n' "${base_m[@]}" | median)
pt=$(printf '%s\n' "${pkg_t[@]}" | median); pm=$(printf '%s\n' "${pkg_m[@]}" | median)
echo "runs: $n each, alternately ($host)"
printf '%-28s %10s %12s\n' "" "time (us)" "peak (KB)"
printf '%-28s %10s %12s\n' "host, --no-package" "$bt" "$bm"
printf '%-28s %10s %12s\n' "host, load/install/unload" "$pt" "$pm"
awk -v bt="$bt" -v pt="$pt" -v bm="$bm" -v pm="$pm" \
  'BEGIN {printf "%-28s %10.2f %12.2f\n", "ratio", pt / bt, pm / bm;
          printf "%-28s %10d %12d\n", "difference", pt - bt, pm - bm}'
