#!/bin/bash
# The run-time's folders are layers, listed here from the bottom up. A file may include its own
# layer and the layers below it, always by the full "textio/<layer>/..." path; an include of a
# layer above, of a folder that is no layer, or of the program (src/survey, src/map) fails.
# Above the run-time, the program (src/survey) may include itself and the run-time, the map
# tool (src/map) stands on both, and the checker (src/check) on all three; nothing below it
# includes the map tool or the checker. The checker reaches the system only through the run-time's
# host: it includes no system header (a header of C's or POSIX's, named with .h) but zlib's. A bare name is a header
# of the file's own folder.
# Usage: includes_go_downward.sh SOURCE_ROOT   (the folder that holds src/)
set -euo pipefail
root=${1:-.}
layers=(base host arithmetic fields units statements report run)

rank_of() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

# Every include of a project header: quoted, or in angle brackets under one of the project's own
# source folders (an include path that names src/ would let such an include pass as a system one).
project_includes() {
  sed -n -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' \
    -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(\(textio\|survey\|map\|check\)\/[^>]*\)>.*/\1/p' "$1"
}

bad=0
checked=0
while IFS= read -r -d '' file; do
  relative=${file#"$root/src/textio/"}
  own=${relative%%/*}
  own_rank=$(rank_of "$own")
  if [ "$own_rank" -lt 0 ]; then
    echo "$file: not in a layer folder"
    bad=$((bad + 1))
    continue
  fi
  while IFS= read -r included; do
    checked=$((checked + 1))
    if [[ $included != textio/*/* ]]; then
      echo "$file: includes \"$included\", not a run-time layer"
      bad=$((bad + 1))
      continue
    fi
    layer=${included#textio/}
    layer=${layer%%/*}
    rank=$(rank_of "$layer")
    if [ "$rank" -lt 0 ] || [ "$rank" -gt "$own_rank" ]; then
      echo "$file ($own) includes \"$included\" ($layer), a layer above it"
      bad=$((bad + 1))
    fi
  done < <(project_includes "$file")
done < <(find "$root/src/textio" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# The folders above the run-time, each with the folders its files may include.
declare -A may_use=([survey]="survey textio" [map]="map survey textio"
  [check]="check map survey textio")
for folder in survey map check; do
  while IFS= read -r -d '' file; do
    while IFS= read -r included; do
      checked=$((checked + 1))
      [[ $included == */* ]] || continue
      top=${included%%/*}
      if [[ " ${may_use[$folder]} " != *" $top "* ]]; then
        echo "$file ($folder) includes \"$included\" ($top), which $folder may not use"
        bad=$((bad + 1))
      fi
    done < <(project_includes "$file")
  done < <(find "$root/src/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

# System headers the checker names.
while IFS= read -r -d '' file; do
  while IFS= read -r system; do
    [ "$system" = zlib.h ] && continue
    echo "$file (check) includes the system header <$system>: the host is the way to the system"
    bad=$((bad + 1))
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\.h\)>.*/\1/p' "$file")
done < <(find "$root/src/check" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$checked" -eq 0 ]; then
  echo "no includes found under $root/src"
  exit 1
fi
if [ "$bad" -ne 0 ]; then
  echo "$bad include(s) go upward or outside the layers (order: ${layers[*]}, then survey, then map and check)"
  exit 1
fi
echo "$checked includes, all downward (order: ${layers[*]}, then survey, then map and check)"
