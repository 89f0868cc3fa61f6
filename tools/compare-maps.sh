#!/usr/bin/env bash
# Runs two builds of survey-map on the map corpus and compares what they make of every case byte
# for byte: the SVG written, the messages and the exit status. One line per difference, then the
# count; the exit status is 1 when any case differs.
#
#   tools/compare-maps.sh SURVEY_MAP_A SURVEY_MAP_B MAP_CORPUS
#
# MAP_CORPUS is the test program that writes the corpus (tests/map/map_corpus.cpp): the map
# tests' cases, the golden files and files of random reals in every form a field can take.
set -euo pipefail
[ $# -eq 3 ] || { sed -n '6p' "$0" >&2; exit 2; }
first=$(realpath "$1") second=$(realpath "$2") writer=$(realpath "$3")

work=$(mktemp -d "${TMPDIR:-/tmp}/survey-map-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The default input would be the survey's own file in TMPDIR: a private one, never the real one.
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR" "$work/corpus"
"$writer" "$work/corpus" >/dev/null

# Runs one build on one case in the corpus folder, so both see the same paths; its outputs go to
# the folder named by $2.
draw() {
  local map=$1 into=$2
  shift 2
  mkdir -p "$into"
  local status=0
  (cd "$work/corpus" && "$map" "$@" --output out.svg >"$into/stdout" 2>"$into/stderr" </dev/null) ||
    status=$?
  echo "$status" >"$into/status"
  if [ -f "$work/corpus/out.svg" ]; then mv "$work/corpus/out.svg" "$into/out.svg"; fi
}

total=0 identical=0
while IFS=$'\t' read -r -a fields; do
  total=$((total + 1))
  rm -rf "$work/first" "$work/second"
  draw "$first" "$work/first" "${fields[@]:1}"
  draw "$second" "$work/second" "${fields[@]:1}"
  if diff -r "$work/first" "$work/second" >"$work/diff"; then
    identical=$((identical + 1))
  else
    echo "differs: ${fields[0]} (survey-map ${fields[*]:1})"
    head -n 20 "$work/diff"
  fi
done <"$work/corpus/cases.tsv"
echo "survey-map on the map corpus: $identical of $total cases identical (SVG, messages, exit status)"
[ "$identical" -eq "$total" ]
