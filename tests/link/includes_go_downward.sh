#!/bin/bash
# The run-time's folders are layers, listed here from the bottom up. A file may include its own
# layer and the layers below it, always by the full "textio/<layer>/..." path; an include of a
# layer above, of a folder that is no layer, or of the program (src/survey, src/map) fails.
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
    -e 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\(\(textio\|survey\|map\)\/[^>]*\)>.*/\1/p' "$1"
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

if [ "$checked" -eq 0 ]; then
  echo "no includes found under $root/src/textio"
  exit 1
fi
if [ "$bad" -ne 0 ]; then
  echo "$bad include(s) go upward or outside the layers (order: ${layers[*]})"
  exit 1
fi
echo "$checked includes, all downward (order: ${layers[*]})"
