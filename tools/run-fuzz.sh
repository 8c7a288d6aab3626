#!/usr/bin/env bash
# Fuzzes every target in fuzz/ for a bounded time each:
#   tools/run-fuzz.sh [SECONDS]      (default 60)
# Builds the fuzzers with clang in build/fuzz (libFuzzer; ASan+UBSan and the
# fuzzer's coverage over the whole run-time library) and runs each target on a
# scratch copy of its corpus, build/fuzz/corpus/<name>/, seeded from
# fuzz/corpus/<name>/, with fuzz/<name>.dict where there is one. A crash, a
# leak, a timeout, or a single allocation over the malloc limit fails the
# script and names the input that did it (kept in build/fuzz/artifacts/<name>/);
# that input goes into fuzz/corpus/<name>/ along with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tovren_install_deps
tovren_install_fuzz_deps

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

# The corpora's files are a few hundred bytes and libFuzzer keeps new inputs
# to 4 KB, so nothing legitimate asks for megabytes at once: a request of 64 MB
# is a size believed from the input before the input was seen to hold it.
malloc_limit_mb=64
rss_limit_mb=2048
build=build/fuzz

names=()
for src in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$src" _fuzz.cpp)")
done
targets=()
for name in "${names[@]}"; do
  targets+=("${name}_fuzz" "${name}_replay")
done

# -O1 as libFuzzer suggests: fast enough to fuzz, close enough to the source to debug.
# The fuzzers read files and no display, so neither display backend is built.
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DTOVREN_BUILD_FUZZ=ON -DTOVREN_BUILD_TESTS=OFF -DTOVREN_BUILD_BENCH=OFF \
  -DTOVREN_BUILD_X11=OFF -DTOVREN_BUILD_WAYLAND=OFF
cmake --build "$build" -j2 --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for name in "${names[@]}"; do
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  log="$build/$name.log"
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  cp -R "fuzz/corpus/$name/." "$corpus/"
  args=(-max_total_time="$seconds" -timeout=30 -malloc_limit_mb="$malloc_limit_mb" -rss_limit_mb="$rss_limit_mb"
        -artifact_prefix="$artifacts/" -print_final_stats=1)
  if [ -f "fuzz/$name.dict" ]; then
    args+=(-dict="fuzz/$name.dict")
  fi
  echo "== $name: ${seconds} s (log: $log)"
  if "$build/fuzz/${name}_fuzz" "${args[@]}" "$corpus" >"$log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+[[:space:]]+DONE' "$log" || true
    continue
  fi
  status=1
  tail -n 80 "$log"
  echo "== $name FAILED"
  for input in "$artifacts"/*; do
    [ -e "$input" ] || continue
    # CI's machine does not outlive the run: the log keeps the input too.
    echo "input: $PWD/$input ($(stat -c %s "$input") bytes), base64:"
    base64 -w 76 "$input" | head -n 100
  done
  echo "replay: $PWD/$build/fuzz/${name}_replay <input>; with the fix, add the input to fuzz/corpus/$name/"
done
exit "$status"
