#!/bin/bash
# The include check refuses each kind of wrong include: planted one at a time into a copy of the
# sources, each must make it fail and name the file.
# Usage: includes_check_refuses.sh SOURCE_ROOT
set -euo pipefail
root=${1:-.}
check=$(dirname "$0")/includes_go_downward.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/includes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# file that gets the include | the include (in angle brackets when written so)
plants=(
  "textio/base/status.h|textio/run/run.h"
  "textio/run/run.cpp|survey/identity.h"
  "textio/units/units.cpp|map/coords_file.h"
  "survey/bracket.cpp|map/coords_file.h"
  "survey/driver.cpp|elsewhere/thing.h"
  "map/coords_file.cpp|elsewhere/thing.h"
  "survey/driver.cpp|check/judge.h"
  "map/coords_file.cpp|check/judge.h"
  "check/judge.cpp|elsewhere/thing.h"
  "check/judge.cpp|<unistd.h>"
)
cp -r "$root/src" "$work/src"
"$check" "$work" >/dev/null || { echo "the check fails on the sources as they are"; exit 1; }
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  cp "$root/src/$file" "$work/src/$file"
  [ -z "${planted:-}" ] || cp "$root/src/$planted" "$work/src/$planted"
  planted=$file
  included=${plant#*|}
  [[ $included == \<* ]] || included="\"$included\""
  printf '#include %s\n' "$included" >>"$work/src/$file"
  if out=$("$check" "$work" 2>&1); then
    echo "not refused: $file including ${plant#*|}"
    exit 1
  fi
  grep -q "src/$file" <<<"$out" || { echo "refused without naming $file: $out"; exit 1; }
done
echo "${#plants[@]} wrong includes refused"
