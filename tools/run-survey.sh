#!/bin/sh
# run-survey.sh — what `make run` does after the build: runs BUILD/survey with BUILD on PATH, so
# its reports take their words from BUILD/coord.err.
#
#   run-survey.sh BUILD [ANSWERS]
#
# With ANSWERS, the program reads its answers from that file, as a text editor may have saved it:
# a UTF-8 byte-order mark at its start is dropped and CR LF line ends become LF (the program
# itself reads the mark as part of the first answer). Otherwise, at a terminal, the lines typed
# are kept in BUILD/answers.txt (BUILD/keep_answers). A run that wrote records gets its map,
# BUILD/map.svg (BUILD/survey-map; its own words are shown only when it fails). At a terminal,
# short lines on standard error then say where the answers, the coordinate file and the map are
# and how to run again from the answers once corrected, and point out an answer that may hold a
# decimal comma (decimal_commas.awk); the answers of the typed run before are kept in
# BUILD/answers.previous.txt. At a terminal the program's own report and pause end a failed run, so
# the exit status is 0; otherwise it is the program's. A run ended by Ctrl-C exits with 130, and
# `make run` then ends quietly by the same signal.
build=$1
answers=${2:-}
tools=$(dirname "$0")
# Where the program's host puts its file: TMPDIR when set and not empty, else the user's own
# directory in /tmp.
coordinates=${TMPDIR:-/tmp/survey-$(id -u)}/coords.dat
normalised=
trap 'rm -f "$normalised"' EXIT
case $build in
  /*) PATH="$build:$PATH" ;;
  *) PATH="$(pwd)/$build:$PATH" ;;
esac
export PATH

if [ -n "$answers" ]; then
  if [ ! -r "$answers" ] || [ -d "$answers" ]; then
    echo "make run: cannot read the answers file $answers" >&2
    exit 2
  fi
  # Perl is part of every Debian system; a file without a mark or a CR is given as it is.
  if ! LC_ALL=C perl -ne 'exit 1 if ($. == 1 && /^\xEF\xBB\xBF/) || /\r\n\z/' "$answers"; then
    normalised=$(mktemp "${TMPDIR:-/tmp}/answers.XXXXXX") || exit 2
    LC_ALL=C perl -pe 's/^\xEF\xBB\xBF// if $. == 1; s/\r\n\z/\n/' "$answers" >"$normalised" ||
      exit 2
  fi
  "$build/survey" <"${normalised:-$answers}"
  status=$?
elif [ -t 0 ] && [ -x "$build/keep_answers" ]; then
  answers=$build/answers.txt
  # The answers of the run before may have been corrected and not yet run again: kept aside, a
  # file moved onto a file only (-T: a directory or a link to one at the name is not entered),
  # and never a link in the answers' place.
  if [ -f "$answers" ] && [ ! -L "$answers" ] && [ -s "$answers" ]; then
    mv -fT "$answers" "$build/answers.previous.txt"
  fi
  "$build/keep_answers" "$answers" "$build/survey"
  status=$?
else
  "$build/survey"
  status=$?
fi

# The map of a run that wrote records, the first five lines of a location included.
map=
if [ -s "$coordinates" ] && [ -x "$build/survey-map" ]; then
  map=$build/map.svg
  if ! drawing=$("$build/survey-map" "$coordinates" --output "$map" 2>&1 >/dev/null); then
    [ -z "$drawing" ] || printf '%s\n' "$drawing" >&2
    map=
  fi
fi

if [ -t 0 ]; then
  again="make run"
  [ "$build" = build ] || again="$again BUILD=$build"
  # The program's last line ("Press Enter to Continue.") has no line end: at a terminal the Enter
  # that ends the pause gives it one; after answers from a file, or Ctrl-C, it is still open.
  [ -z "${2:-}" ] && [ "$status" -le 128 ] || echo >&2
  # Short lines, each well within 80 columns for the default build folder: the command on a line of
  # its own, so a long path never breaks it in the middle.
  printf 'Answers:     %s\nCoordinates: %s\n' "$answers" "$coordinates" >&2
  [ -z "$map" ] || printf 'Map:         %s\n' "$map" >&2
  printf 'Run again from the corrected answers with\n  %s\n' "$again ANSWERS=$answers" >&2
  # Only the locations the run got to: those with records, and the one it ended in.
  if [ -f "$answers" ]; then
    reached=$(LC_ALL=C grep -c '^Location' "$coordinates" 2>/dev/null) || reached=0
    LC_ALL=C awk -v locations=$((reached + 1)) -f "$tools/decimal_commas.awk" \
      "${normalised:-$answers}" >&2
  fi
fi
[ "$status" -ne 130 ] || exit 130
[ -t 0 ] && exit 0
exit "$status"
