// root_finders.cpp — the target function and the bisection and secant root finders, evaluated in
// working precision and rounded to double at every assignment.
#include "survey/root_finders.h"

#include "textio/arithmetic/extended.h"
#include "textio/run/statement_entry.h"

namespace survey {

using textio::extended;

namespace {

// exp_real runs with the statement that calls it recorded, so a report raised meanwhile can name
// the statement.
double EXPONENTIAL(const double& ARGUMENT, std::int32_t LINE) {
  textio::record_statement_position(LINE, __FILE_NAME__);
  const double RESULT = textio::exp_real(ARGUMENT);
  textio::clear_statement_position();
  return RESULT;
}

void NOTIFY(const pass_observer& OBSERVER, std::int32_t COUNTER, const double (&XN)[3]) {
  if (OBSERVER.on_pass != nullptr) OBSERVER.on_pass(OBSERVER.context, COUNTER, XN);
}

}  // namespace

double LEXF(const double& X) {
  const extended XE(X);
  // Each exponent is rounded to double as the argument of exp_real, whose result is a double.
  const double GAUSSIAN = EXPONENTIAL((-(XE * XE * LEXF_GAUSS_WIDTH)).to_double(), __LINE__);
  const double FOFX_1 = (extended(LEXF_GAUSS_SCALE) * extended(GAUSSIAN)).to_double();
  const double BELL = EXPONENTIAL((-(XE * XE)).to_double(), __LINE__);
  const double FOFX_2 = (extended(5.0) * extended(BELL) - extended(1.0)).to_double();
  // Powers by repeated multiplication from X*X; a minus term is negated and then added.
  const extended X2 = XE * XE;
  const extended X3 = X2 * XE;
  const extended X4 = X3 * XE;
  const extended X5 = X4 * XE;
  const extended X6 = X5 * XE;
  const double FOFX_3 =
      (X6 + -(extended(LEXF_X5) * X5) + -(extended(LEXF_X4) * X4) + extended(LEXF_X3) * X3)
          .to_double();
  const double FOFX_4 =
      (extended(LEXF_X2) * X2 + -(extended(LEXF_X1) * XE) + -extended(LEXF_X0)).to_double();
  const double FOFX =
      ((extended(FOFX_1) * extended(FOFX_2)) * (extended(FOFX_3) + extended(FOFX_4))).to_double();
  return FOFX;
}

double BISECTIONMETHOD(const double& X0, const double& X1) {
  return BISECTIONMETHOD(X0, X1, pass_observer{});
}

double BISECTIONMETHOD(const double& X0, const double& X1, const pass_observer& OBSERVER) {
  double XN[3] = {X0, X1, 0.0};
  std::int32_t COUNTER = 0;
  for (;;) {
    XN[2] = ((extended(XN[0]) + extended(XN[1])) / extended(2.0)).to_double();
    // f at the midpoint first; the product stays in working precision, so two tiny values of
    // opposite sign still compare below zero. A NaN product moves the left end.
    const extended F_MIDPOINT(LEXF(XN[2]));
    const extended F_LEFT(LEXF(XN[0]));
    if (textio::above(extended(0.0), F_MIDPOINT * F_LEFT)) {
      XN[1] = XN[2];
    } else {
      XN[0] = XN[2];
    }
    // All three tests are made before the decision. A NaN width counts as narrow, a NaN value
    // as zero.
    const bool PASSES_DONE = COUNTER > MAXITS;
    const bool NARROW =
        textio::below(abs(extended(XN[0]) - extended(XN[1])), extended(2.0) * TOLERANCE);
    const bool AT_ROOT = textio::equal(extended(LEXF(XN[2])), extended(0.0));
    NOTIFY(OBSERVER, COUNTER, XN);
    if (PASSES_DONE || NARROW || AT_ROOT) break;
    COUNTER = COUNTER + 1;
  }
  const double ROOT = XN[2];  // the last midpoint, not the middle of the final bracket
  return ROOT;
}

double SECANTMETHOD(const double& X0, const double& X1) {
  return SECANTMETHOD(X0, X1, pass_observer{});
}

double SECANTMETHOD(const double& X0, const double& X1, const pass_observer& OBSERVER) {
  double XN[3] = {X0, X1, 0.0};
  std::int32_t COUNTER = 0;
  // XN(1) is to hold the point with the smaller |f|; a NaN also exchanges, a tie does not.
  const extended F_FIRST(LEXF(XN[0]));
  const extended F_SECOND(LEXF(XN[1]));
  if (textio::below(abs(F_FIRST), abs(F_SECOND))) {
    const double TEMPX = XN[0];
    XN[0] = XN[1];
    XN[1] = TEMPX;
  }
  for (;;) {
    // One statement: the partial product stays in working precision across the next two calls
    // of f. Equal values of f divide by zero; the negation before the final addition clears the
    // sign of the default NaN that 0/0 gives.
    const extended PRODUCT = extended(LEXF(XN[1])) * (extended(XN[0]) - extended(XN[1]));
    const extended F_OLD(LEXF(XN[0]));
    const extended F_NEW(LEXF(XN[1]));
    XN[2] = (extended(XN[1]) + -(PRODUCT / (F_OLD - F_NEW))).to_double();
    XN[0] = XN[1];
    XN[1] = XN[2];
    // Both tests are made; a NaN value of f counts as below the tolerance.
    const bool PASSES_DONE = COUNTER > MAXITS;
    const bool CLOSE = textio::below(abs(extended(LEXF(XN[2]))), extended(TOLERANCE));
    NOTIFY(OBSERVER, COUNTER, XN);
    if (PASSES_DONE || CLOSE) break;
    COUNTER = COUNTER + 1;
  }
  const double ROOT = XN[2];
  return ROOT;
}

}  // namespace survey
