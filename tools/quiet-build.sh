#!/usr/bin/env bash
# quiet-build.sh — the build step of `make run`: `cmake --build` of the given targets, showing what
# the build has to say (compiler warnings, errors and the lines that name the failed step) but not
# its progress ("[ 42%] Building CXX object ...", "Built target survey"). A build with nothing to
# say prints nothing; the exit status is the build's.
#
#   quiet-build.sh BUILD JOBS TARGET...
#
# At a terminal, while something is being compiled, one line rewritten in place says how far the
# build has got ("Building survey... 45%"); it is wiped before anything else is shown and when the
# build ends, so the program's first question starts on a clean line.
set -o pipefail
build=$1 jobs=$2
shift 2
progress='^\[ *[0-9]+%\] |^Consolidate compiler generated dependencies of target |^Scanning dependencies of target '

if [ ! -t 1 ]; then
  cmake --build "$build" -j "$jobs" --target "$@" 2>&1 | { grep --line-buffered -v -E "$progress" || true; }
  exit
fi

# The Makefile generator counts each requested target from 0 to 100% in turn (the targets are
# built one after another), so each one's share of the whole is its number of steps, the figure
# its rule starts the count with; Ninja counts all of them together ("[12/40] ...").
targets=("$@")
weights=()
total=0
for target in "${targets[@]}"; do
  steps=$(sed -n "/^CMakeFiles\/$target\.dir\/rule:/,/^\$/s/.*cmake_progress_start .* \([0-9][0-9]*\)\$/\1/p" \
    "$build/CMakeFiles/Makefile2" 2>/dev/null | head -n 1)
  weights+=("${steps:-1}")
  total=$((total + ${steps:-1}))
done
[ "$total" -gt 0 ] || total=1

shown=""
# Parallel jobs report their steps out of order ("[ 13%]" after "[ 14%]"): the line never goes back.
highest=0
show() {
  [ "$1" -ge "$highest" ] || return 0
  highest=$1
  local line="Building survey... $1%"
  [ "$line" != "$shown" ] || return 0
  printf '\r%s' "$line"
  shown=$line
}
wipe() {
  [ -n "$shown" ] || return 0
  printf '\r%*s\r' "${#shown}" ''
  shown=""
}

follow() {
  local current=0 done_steps=0 working=false line percent what weight
  while IFS= read -r line; do
    if [[ $line =~ ^\[\ *([0-9]+)%\]\ (.*)$ ]]; then
      percent=${BASH_REMATCH[1]} what=${BASH_REMATCH[2]}
      if [[ $what == "Built target ${targets[current]:-}" ]]; then
        done_steps=$((done_steps + ${weights[current]:-0}))
        current=$((current + 1))
        percent=0
      elif [[ $what != Built\ target* ]]; then
        working=true
      fi
      weight=${weights[current]:-0}
      ! $working || show $(((done_steps * 100 + percent * weight) / total))
    elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
      show $((BASH_REMATCH[1] * 100 / BASH_REMATCH[2]))
    elif [[ ! $line =~ $progress ]]; then
      wipe
      printf '%s\n' "$line"
    fi
  done
  wipe
}

cmake --build "$build" -j "$jobs" --target "$@" 2>&1 | follow
