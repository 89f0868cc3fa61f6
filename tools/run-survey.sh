#!/bin/sh
# run-survey.sh — what `make run` does after the build: runs BUILD/survey with BUILD on PATH, so
# its reports take their words from BUILD/coord.err.
#
#   run-survey.sh BUILD [ANSWERS]
#
# With ANSWERS, the program reads its answers from that file. Otherwise, at a terminal, the lines
# typed are kept in BUILD/answers.txt (BUILD/keep_answers), and after the run four short lines on
# standard error say where the answers and the coordinate file are and how to run again from the
# answers once corrected; the answers of the typed run before are kept in
# BUILD/answers.previous.txt. At a terminal the program's own report and pause end a failed run, so
# the exit status is 0; otherwise it is the program's. A run ended by Ctrl-C exits with 130, and
# `make run` then ends quietly by the same signal.
build=$1
answers=${2:-}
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
  "$build/survey" <"$answers"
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

if [ -t 0 ]; then
  again="make run"
  [ "$build" = build ] || again="$again BUILD=$build"
  # The program's last line ("Press Enter to Continue.") has no line end: at a terminal the Enter
  # that ends the pause gives it one; after answers from a file, or Ctrl-C, it is still open.
  [ -z "${2:-}" ] && [ "$status" -le 128 ] || echo >&2
  # Short lines, each well within 80 columns for the default build folder: the command on a line of
  # its own, so a long path never breaks it in the middle. The coordinate file is where the
  # program's host puts it: TMPDIR when set and not empty, else the user's own directory in /tmp.
  printf 'Answers:     %s\nCoordinates: %s\nRun again from the corrected answers with\n  %s\n' \
    "$answers" "${TMPDIR:-/tmp/survey-$(id -u)}/coords.dat" "$again ANSWERS=$answers" >&2
fi
[ "$status" -ne 130 ] || exit 130
[ -t 0 ] && exit 0
exit "$status"
