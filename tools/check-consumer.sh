#!/usr/bin/env bash
# Builds the project as other programs use it:
#   tools/check-consumer.sh
# installs it to a prefix under build/consumer, builds examples/skinned_window
# against that prefix (find_package) and through add_subdirectory, runs each
# build headless for a moment, and checks that our warning flags stay ours (a
# consumer file with an unused variable compiles) and that pkg-config finds
# the package, builds examples/shaped_window against the prefix with warnings
# as errors, and that a program using the button without its default glyph
# fails to link with a message naming tovren_add_default_glyph; and that
# examples/form_file, whose form file names classes its code never names,
# finds them linked statically against the installed package.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
tovren_install_deps

root="$PWD"
work="$root/build/consumer"
prefix="$work/prefix"
rm -rf "$work"
mkdir -p "$work"

# The Release build of the release preset (which tools/demo.sh builds the demo
# in too): only what gets installed.
cmake --preset release >/dev/null
cmake --build --preset release --target tovren_installable
cmake --install build/release --prefix "$prefix"

# Installed files look for libraries where they are, never in the current folder.
tests/CheckRunpath.sh "$prefix"

for header in "$prefix"/include/tovren/platform/*_internal.h "$prefix"/include/tovren/platform/text \
              "$prefix"/include/tovren/platform/menu; do
  if [ -e "$header" ]; then echo "check-consumer: internal header installed: $header" >&2; exit 1; fi
done

# The example, once against the installed package and once from the sources.
# An unused variable in the consumer's own file must not stop its build.
add_unused() {
  cp -R examples/skinned_window "$1"
  printf '\nnamespace { [[maybe_unused]] void Unused() { int NotUsed = 0; } }\n' >> "$1/main.cpp"
  sed -i 's/\[\[maybe_unused\]\] //' "$1/main.cpp"
}
add_unused "$work/example-installed"
add_unused "$work/example-subdir"
cmake -S "$work/example-installed" -B "$work/build-installed" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/build-installed"
cmake -S "$work/example-subdir" -B "$work/build-subdir" -G Ninja -DTOVREN_SOURCE_DIR="$root"
cmake --build "$work/build-subdir"

# A form file naming TBevel, TMorphBitButton, TControlMenu and TPopupMenu, read
# by a program that names none of them: it runs and closes itself.
cmake -S examples/form_file -B "$work/build-formfile" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/build-formfile"
TOVREN_BACKEND=headless timeout 20 "$work/build-formfile/form_file" 0.3

# The shaped window against the installed package, its own file compiled with
# warnings as errors (the installed headers must pass them too); it runs
# headless for a moment below.
cmake -S examples/shaped_window -B "$work/build-shaped" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror"
cmake --build "$work/build-shaped"

# The button without its default glyph: the link fails and says what to add.
cp -R examples/skinned_window "$work/example-noglyph"
sed -i '/tovren_add_default_glyph/d' "$work/example-noglyph/CMakeLists.txt"
cmake -S "$work/example-noglyph" -B "$work/build-noglyph" -G Ninja -DCMAKE_PREFIX_PATH="$prefix"
if cmake --build "$work/build-noglyph" >"$work/noglyph.log" 2>&1; then
  echo "check-consumer: a program using the button without its glyph linked" >&2
  exit 1
fi
if ! grep -q "tovren_add_default_glyph" "$work/noglyph.log"; then
  echo "check-consumer: the failed link does not name tovren_add_default_glyph:" >&2
  cat "$work/noglyph.log" >&2
  exit 1
fi

# Headless for a moment: still running after two seconds is the success here.
for program in "$work/build-installed/skinned_window" "$work/build-subdir/skinned_window" \
               "$work/build-shaped/shaped_window"; do
  status=0
  TOVREN_BACKEND=headless timeout 2 "$program" || status=$?
  if [ "$status" -ne 124 ]; then
    echo "check-consumer: $program ended with status $status instead of running" >&2
    exit 1
  fi
done

PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --exists --print-errors tovren
# The package found is the one under the prefix it was installed to.
pc_include="$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --variable=includedir tovren)"
if [ "$(realpath "$pc_include")" != "$(realpath "$prefix/include")" ]; then
  echo "check-consumer: pkg-config's includedir is $pc_include, not under $prefix" >&2
  exit 1
fi
# Linking by hand keeps the units' class registrations too.
if ! PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --libs tovren | grep -q -- "--undefined=tovren_unit_controlmenu"; then
  echo "check-consumer: pkg-config --libs tovren does not keep the units' registrations" >&2
  exit 1
fi
echo "check-consumer: all good"
