#!/usr/bin/env bash
# notes_test.sh — the README and the manual page explain every status of the status table
# (src/textio/base/statuses.def): each row's note is in both documents under the row's error number,
# no document has a note that no row refers to, and every message of the shipped message file
# that carries a reference belongs to a row of that number and note.
#
#   notes_test.sh SOURCE_DIR
set -uo pipefail

source_dir=$1
statuses="$source_dir/src/textio/base/statuses.def"
messages="$source_dir/data/coord_messages.txt"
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

# "NUMBER NOTE" for each row of the table.
table_rows() {
  sed -nE 's/^SURVEY_STATUS\([a-z_]+, *-?[0-9A-Fa-fx]+, *0x[0-9A-Fa-f]+, *([0-9]+), *"([0-9.]+)"\).*/\1 \2/p' \
    "$statuses"
}

rows=0
while read -r number note; do
  rows=$((rows + 1))
  page_heading "$note" "$number" >/dev/null || fail "docs/survey.1 has no note $note for error $number"
  readme_heading "$note" "$number" >/dev/null || fail "README.md has no note $note for error $number"
done < <(table_rows)
# A row the pattern cannot read would drop out of every check above.
[ "$rows" -eq "$(grep -c '^SURVEY_STATUS(' "$statuses")" ] || fail "a row of $statuses is not in the form read here"
[ "$rows" -gt 0 ] || fail "no row found in $statuses"

# Nothing more: a note that no status refers to would lead nowhere.
while read -r note; do
  table_rows | grep -qE " ${note//./\\.}\$" || fail "note $note belongs to no status"
done < <({ grep -oE '^\.B Note [0-9.]+' "$page"; grep -oE '^- \*\*Note [0-9.]+' "$readme"; } |
  grep -oE '[0-9]+(\.[0-9]+)+' | sort -u)

# The message file refers to the same notes under the same numbers.
while read -r keyword number class refs _; do
  [ "$keyword" = message ] && [ "$refs" != - ] || continue
  table_rows | grep -qxF "$number $refs" || fail "message $number refers to note $refs, which no status of that number has"
done <"$messages"

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "$rows statuses, each with its note in both documents"
