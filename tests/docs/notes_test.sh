#!/usr/bin/env bash
# notes_test.sh — every reference that a report of the shipped message file can show ("see note
# 3.4") has its note in the manual page and in the README, and the note names the error number
# that carries the reference.
#
#   notes_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
table="$source_dir/data/coord_messages.txt"
page="$source_dir/docs/survey.1"
readme="$source_dir/README.md"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The note's heading line in each document: ".B Note 3.4 \(em error 113" in the page,
# "- **Note 3.4, error 113.**" in the README.
page_heading() { grep -E "^\.B Note ${1//./\\.} \\\\\(em error $2\$" "$page"; }
readme_heading() { grep -E "^- \*\*Note ${1//./\\.}, error $2\.\*\*" "$readme"; }

references=0
while read -r keyword number class refs _; do
  [ "$keyword" = message ] && [ "$refs" != - ] || continue
  references=$((references + 1))
  page_heading "$refs" "$number" >/dev/null || fail "docs/survey.1 has no note $refs for error $number"
  readme_heading "$refs" "$number" >/dev/null || fail "README.md has no note $refs for error $number"
done <"$table"
[ "$references" -gt 0 ] || fail "no reference found in $table"

# Nothing more: a note whose reference no message carries would lead nowhere either.
while read -r ref; do
  grep -qE "^message [0-9]+ [0-9] ${ref//./\\.} " "$table" || fail "note $ref matches no message"
done < <({ grep -oE '^\.B Note [0-9.]+' "$page"; grep -oE '^- \*\*Note [0-9.]+' "$readme"; } |
  grep -oE '[0-9]+(\.[0-9]+)+' | sort -u)

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "$references references, each with its note in both documents"
