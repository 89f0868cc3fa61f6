#!/usr/bin/env bash
# quiet-build.sh — the build step of `make run`: `cmake --build` of the given targets, showing what
# the build has to say (compiler warnings, errors and the lines that name the failed step) but not
# its progress ("[ 42%] Building CXX object ...", "Built target survey"). A build with nothing to
# say prints nothing; the exit status is the build's.
#
#   quiet-build.sh BUILD JOBS TARGET...
set -o pipefail
build=$1 jobs=$2
shift 2
progress='^\[ *[0-9]+%\] |^Consolidate compiler generated dependencies of target |^Scanning dependencies of target '
cmake --build "$build" -j "$jobs" --target "$@" 2>&1 | { grep --line-buffered -v -E "$progress" || true; }
