#!/usr/bin/env bash
# Cross builds for other architectures, and their checks under qemu-user.
#   tools/cross.sh build [arch...]  build-<arch>/survey with coord.err beside it, and the unit tests
#   tools/cross.sh check [arch...]  per architecture: the unit tests under the emulator, then
#                                   complete and failing runs of build-<arch>/survey compared byte
#                                   for byte with the native build/survey (build it first)
# The architectures are aarch64, riscv64, s390x and i686 (all four when none is named). JOBS sets
# the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."
command=${1:-}
shift || true
arches=("$@")
[ ${#arches[@]} -eq 0 ] && arches=(aarch64 riscv64 s390x i686)
jobs=${JOBS:-2}

# The native build's optimisation without its debugging information: the same code, built in
# less time, and cached whatever directory the tree is in.
build() {
  local arch=$1
  cmake --no-warn-unused-cli -S . -B "build-$arch" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$arch-linux-gnu.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DSURVEY_BENCH=OFF >/dev/null
  local start
  start=$(date +%s)
  cmake --build "build-$arch" -j "$jobs"
  echo "== $arch: built in $(($(date +%s) - start))s =="
}

# One line of the summary table per architecture.
check() {
  local arch=$1 start unit_line runs_line status=0
  start=$(date +%s)
  local log="build-$arch/cross-check.log"
  # qemu-user names 32-bit x86 after its family.
  local qemu="qemu-${arch/i686/i386}"
  echo "== $arch: unit tests under $qemu =="
  # The install tests install and run the program natively: they belong to the native build.
  # Under qemu-i386 a child that a unit test forks from inside the emulated process spins in the
  # emulator without a system call and never ends: the host tests that fork (HostFrame, PosixHost)
  # run in the native suite and under the other emulators. The program's own runs below are each
  # a process of their own, and run under qemu-i386 as everywhere.
  local leave_out=()
  [ "$arch" = i686 ] && leave_out=(-E '^(HostFrame|PosixHost)[.]')
  ctest --test-dir "build-$arch" -j "$jobs" -LE install "${leave_out[@]}" --output-on-failure \
    --timeout 900 >"$log" 2>&1 || status=1
  unit_line=$(grep -E 'tests passed' "$log" | tail -1)
  [ $status -eq 0 ] || cat "$log"
  echo "$unit_line"
  echo "== $arch: runs against the native build =="
  SURVEY_SECOND_BINARY="$PWD/build-$arch/survey" \
    SURVEY_SECOND_EMULATOR="$(command -v "$qemu") -L /usr/$arch-linux-gnu" \
    build/tests/e2e_tests --gtest_filter='Backends.*' --gtest_brief=1 >>"$log" 2>&1 || status=1
  runs_line=$(grep -E 'complete runs identical' "$log" | tail -1)
  [ $status -eq 0 ] || tail -40 "$log"
  summary+=("$(printf '%-8s | %-40s | %-44s | %4ss' "$arch" "$unit_line" \
    "${runs_line#*] }" "$(($(date +%s) - start))")")
  return $status
}

case "$command" in
  build)
    tools/ensure-deps.sh cross
    for arch in "${arches[@]}"; do build "$arch"; done
    ;;
  check)
    [ -x build/tests/e2e_tests ] && [ -x build/survey ] ||
      { echo "build the native program and its e2e tests first (make build)" >&2; exit 1; }
    summary=()
    failed=0
    for arch in "${arches[@]}"; do check "$arch" || failed=1; done
    printf '%s\n' "${summary[@]}"
    exit $failed
    ;;
  *)
    sed -n '2,9p' "$0" >&2
    exit 2
    ;;
esac
