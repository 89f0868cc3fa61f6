// bracket.cpp — truncation to four decimals and the bracket around a root, in working precision
// and rounded to double at every assignment.
#include "survey/bracket.h"

#include <cstdint>

#include "textio/arithmetic/extended.h"

namespace survey {

using textio::extended;

namespace {

const extended SCALE(10000.0);
const extended LEFT_FRACTION(0.1);
const extended RIGHT_FRACTION(0.3);

void BRACKETFROMDISTANCE(const double& X, const double& D, double& X0, double& X1) {
  const double A = (extended(D) * LEFT_FRACTION).to_double();
  const double B = (extended(D) * RIGHT_FRACTION).to_double();
  X0 = (extended(X) - extended(A)).to_double();
  X1 = (extended(X) + extended(B)).to_double();
}

}  // namespace

void TRUNCATE(double& V) {
  // The product is converted without first being rounded to double; outside the 32-bit range it
  // converts to -2147483648 and V follows it.
  const std::int32_t TEMP = textio::truncate_to_int32(extended(V) * SCALE);
  const double CHOPPER = (extended(V) - extended::from_int32(TEMP) / SCALE).to_double();
  V = (extended(V) - extended(CHOPPER)).to_double();
}

void ONESIDEDBRACKET(const double& X, const double& ROOTL, double& X0, double& X1) {
  const double DIST1 = abs(extended(X) - extended(ROOTL)).to_double();
  BRACKETFROMDISTANCE(X, DIST1, X0, X1);
}

void TWOSIDEDBRACKET(const double& X, const double& ROOTL, const double& ROOTR, double& X0,
                     double& X1) {
  const double DIST1 = abs(extended(X) - extended(ROOTL)).to_double();
  const double DIST2 = abs(extended(ROOTR) - extended(X)).to_double();
  // A NaN distance takes the first branch; equal distances take the second, to the same effect.
  if (textio::below(extended(DIST1), extended(DIST2))) {
    BRACKETFROMDISTANCE(X, DIST1, X0, X1);
  } else {
    BRACKETFROMDISTANCE(X, DIST2, X0, X1);
  }
}

}  // namespace survey
