#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz and runs each for a bounded time on a copy of its
# committed corpus. Usage: fuzz/run.sh [SECONDS_PER_TARGET] (default 60). Exits non-zero on the
# first crash or failed oracle; the crashing input is left in fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
targets=(message_file_fuzz path_search_fuzz stdin_fuzz number_fuzz)

# clang and its fuzzer runtime, installed when missing (as root; otherwise say what to install).
fuzzer_runtime_present() {
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -x c++ -fsanitize=fuzzer - -o /dev/null >/dev/null 2>&1
}
if ! command -v clang++ >/dev/null 2>&1 || ! fuzzer_runtime_present; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fuzzing needs clang with its fuzzer runtime: sudo apt-get install clang libclang-rt-14-dev" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  command -v clang++ >/dev/null 2>&1 || apt-get install -y -qq clang
  fuzzer_runtime_present || apt-get install -y -qq libclang-rt-14-dev
fi
tools/ensure-deps.sh

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DSURVEY_FUZZ=ON -DBUILD_TESTING=OFF -DSURVEY_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

for target in "${targets[@]}"; do
  corpus_name="${target%_fuzz}"
  work="$build/corpus/$corpus_name"
  mkdir -p "$work"
  if [ -d "fuzz/corpus/$corpus_name" ]; then cp -n "fuzz/corpus/$corpus_name"/* "$work"/ 2>/dev/null || true; fi
  echo "== $target for ${seconds}s =="
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=fuzz/ "$work"
done
