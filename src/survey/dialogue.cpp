// dialogue.cpp — CALC: the bracket dialogue of one location.
#include "dialogue.h"

#include "bracket.h"
#include "statements.h"

namespace survey {

namespace {

// Reads X and the single neighbour ROOTL, then truncates both to four decimals before bracketing,
// so the bracket comes from the truncated values; SAVED.ROOTR is left as it was. Example: X = 2,
// ROOTL = 1 gives d = 1, so X0 is about 1.9 and X1 about 2.3.
void ONESIDED(double& X0, double& X1, double& X, saved_answers& SAVED) {
  WRITE(CONSOLE, SURVEY_HERE).text("Enter the root, and the root value next to it: ").end();
  READ(SURVEY_HERE).real(X).real(SAVED.ROOTL).end();
  TRUNCATE(X);
  TRUNCATE(SAVED.ROOTL);
  ONESIDEDBRACKET(X, SAVED.ROOTL, X0, X1);
  WRITE(CONSOLE, SURVEY_HERE)
      .text("The value of x0 is: ")
      .real(X0)
      .text("and the value of x1 is: ")
      .real(X1)
      .end();
}

// Example: X = 2, ROOTL = 1.5 and ROOTR = 3 give distances 0.5 and 1; the smaller, 0.5, makes X0
// about 1.95 and X1 about 2.15.
void TWOSIDED(double& X0, double& X1, double& X, saved_answers& SAVED) {
  WRITE(CONSOLE, SURVEY_HERE)
      .text("Enter a root x, the root on the left, and the root on the right: ")
      .end();
  READ(SURVEY_HERE).real(X).real(SAVED.ROOTL).real(SAVED.ROOTR).end();
  TRUNCATE(X);
  TRUNCATE(SAVED.ROOTL);
  TRUNCATE(SAVED.ROOTR);
  TWOSIDEDBRACKET(X, SAVED.ROOTL, SAVED.ROOTR, X0, X1);
  WRITE(CONSOLE, SURVEY_HERE).text("The value for x0 is: ").real(X0).end();
  WRITE(CONSOLE, SURVEY_HERE).text("The value for x1 is: ").real(X1).end();
}

}  // namespace

void CALC(double& X0, double& X1, double& X, saved_answers& SAVED) {
  WRITE(CONSOLE, SURVEY_HERE).text("Does this root have roots on both sides of it? (y/n) ").end();
  // Only 'n' or 'N' picks the one-sided dialogue; any other character, or the initial '\0' kept by
  // a null first answer, takes the two-sided one.
  READ(SURVEY_HERE).text(&SAVED.ANSWER, 1).end();
  if (SAVED.ANSWER == 'n' || SAVED.ANSWER == 'N') {
    ONESIDED(X0, X1, X, SAVED);
  } else {
    TWOSIDED(X0, X1, X, SAVED);
  }
}

}  // namespace survey
