#!/bin/sh
# skipped-tests.sh — after ctest: each test of the last run that was skipped, with the reason it
# gave (a GoogleTest skip message, or the last line a script printed), so a summary that lists
# skipped tests also says why. Prints nothing when no test was skipped.
#
#   skipped-tests.sh BUILD
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = ""; taking = 0; last = ""; next }
  /^Output:$/ { in_output = 1; next }
  /^<end of output>$/ { in_output = 0; next }
  in_output && /: Skipped$/ { taking = 1; next }
  in_output && /^\[  SKIPPED \]/ { taking = 0; next }
  in_output && taking { reason = reason (reason == "" ? "" : " ") $0; next }
  in_output && NF { last = $0 }
  /^Test Pass Reason:$/ { pass_reason = 1; next }
  pass_reason && /^Skip/ {
    if (!shown++) print "Skipped, and why:"
    print "  " name ": " (reason != "" ? reason : last)
  }
  { pass_reason = 0 }
' "$log"
