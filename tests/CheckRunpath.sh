#!/usr/bin/env bash
# Fails when a program or shared library under DIR would look for libraries in
# whatever folder it is started from:
#   tests/CheckRunpath.sh DIR...
# Every ELF executable and shared object (found by its first four bytes, not by
# its name; object files and archives aside) is read with `readelf -d`; each
# entry of its RUNPATH and RPATH must be absolute (starts with /) or relative
# to the file itself (starts with $ORIGIN or ${ORIGIN}). An empty entry (a
# leading, trailing or doubled ':') or any other relative one ("lib", ".")
# is resolved by the dynamic loader against the current folder, so a library
# planted there would run.
set -uo pipefail
if [ "$#" -eq 0 ]; then
  echo "usage: $0 DIR..." >&2
  exit 2
fi
READELF="${READELF:-readelf}"
elf_magic=$'\x7fELF'
checked=0
bad=0
while IFS= read -r -d '' file; do
  magic="$(head -c 4 -- "$file" 2>/dev/null | tr -d '\0')" || continue
  [ "$magic" = "$elf_magic" ] || continue
  type="$(LC_ALL=C "$READELF" -h -- "$file" 2>/dev/null | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')"
  case "$type" in EXEC | DYN) ;; *) continue ;; esac
  checked=$((checked + 1))
  while IFS= read -r paths; do
    # An ELF string ends at its NUL, so readelf shows it whole between the brackets.
    IFS=':' read -r -a entries <<<"$paths:"
    # "a:" splits into "a" alone: the extra ':' added above keeps a trailing empty entry.
    for entry in "${entries[@]}"; do
      case "$entry" in
        /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
        *)
          echo "$file: relative or empty search path entry '${entry}' in [$paths]" >&2
          bad=1
          ;;
      esac
    done
  done < <(LC_ALL=C "$READELF" -d -- "$file" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*: \[\(.*\)\]$/\2/p')
done < <(find "$@" -type f -print0)
if [ "$checked" -eq 0 ]; then
  echo "$0: no ELF executable or shared library under $*" >&2
  exit 1
fi
echo "$0: $checked ELF files checked"
exit "$bad"
