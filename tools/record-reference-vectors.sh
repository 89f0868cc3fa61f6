#!/usr/bin/env bash
# Records the reference results that the unit tests compute with MPFR and the x87 unit, for the
# builds that have neither (the cross builds replay them). Run on x86-64 after changing a sweep or
# its seeds; the recordings go to tests/data/reference, one text file per test.
#   tools/record-reference-vectors.sh [native build directory, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
case "$(uname -m)" in
  x86_64 | i?86) ;;
  *) echo "the references come from the x87 unit: record them on x86-64" >&2; exit 1 ;;
esac
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-2}" --target unit_tests
out=tests/data/reference
rm -rf "$out.new"
mkdir -p "$out.new"
SURVEY_RECORD_REFERENCES="$PWD/$out.new" "$build/tests/unit_tests" --gtest_brief=1
rm -rf "$out"
mv "$out.new" "$out"
echo "recorded $(ls "$out" | wc -l) tests' references in $out ($(du -sh "$out" | cut -f1))"
