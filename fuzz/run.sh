#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz and runs each for a bounded time on a copy of its
# committed corpus. Usage: fuzz/run.sh [SECONDS_PER_TARGET] (default 60). Exits non-zero on the
# first crash or failed oracle; the crashing input is left in fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DSURVEY_FUZZ=ON -DSURVEY_TESTS=OFF -DSURVEY_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target message_file_fuzz path_search_fuzz

for target in message_file_fuzz path_search_fuzz; do
  corpus_name="${target%_fuzz}"
  work="$build/corpus/$corpus_name"
  mkdir -p "$work"
  if [ -d "fuzz/corpus/$corpus_name" ]; then cp -n "fuzz/corpus/$corpus_name"/* "$work"/ 2>/dev/null || true; fi
  echo "== $target for ${seconds}s =="
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=fuzz/ "$work"
done
