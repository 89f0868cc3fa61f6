#!/bin/bash
# The program's own objects never reach the parts of the C++ run-time that throw: no throwing
# allocator, no throw, no guarded static (whose guard throws). Only the members of the libraries
# that the program links are looked at: the test doubles built beside them may use all of it.
# Usage: no_throwing_code.sh PROGRAM ARCHIVE...
set -euo pipefail
program=$1
shift
forbidden='^(__cxa_throw|__cxa_rethrow|__cxa_allocate_exception|__cxa_guard_acquire|_Znwm|_Znam|_ZnwmRKSt9nothrow_t|_ZnamRKSt9nothrow_t|_ZnwmSt11align_val_t|_ZnamSt11align_val_t)$'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nm --defined-only "$program" | awk '$2 == "T" { print $3 }' | sort -u >"$work/program.syms"

linked=0
offending=0
for archive in "$@"; do
  dir="$work/$(basename "$archive")"
  mkdir -p "$dir"
  (cd "$dir" && ar x "$archive")
  for object in "$dir"/*.o; do
    # A member is linked when a function it defines is in the program.
    nm --defined-only "$object" | awk '$2 == "T" { print $3 }' | sort -u >"$work/member.syms"
    [ -s "$work/member.syms" ] || continue
    comm -12 "$work/program.syms" "$work/member.syms" | grep -q . || continue
    linked=$((linked + 1))
    if nm --undefined-only "$object" | awk '{ print $2 }' | grep -E "$forbidden" >"$work/found"; then
      echo "$(basename "$object") refers to: $(tr '\n' ' ' <"$work/found")"
      offending=$((offending + 1))
    fi
  done
done
if [ "$linked" -eq 0 ]; then
  echo "no member of the libraries is linked into $program: nothing was checked"
  exit 1
fi
echo "$linked linked objects checked, $offending refer to throwing code"
[ "$offending" -eq 0 ]
