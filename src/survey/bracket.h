// bracket.h — the arithmetic of a location's bracket: truncation of a typed number to four
// decimals and the bracket [X - 0.1 d, X + 0.3 d] around a root.
#pragma once

namespace survey {

// V loses everything after its fourth decimal, toward zero. The scaled value is truncated in
// working precision, so a double lying just below a four-decimal number loses one unit in the
// fourth decimal (1.2345 becomes 1.2344).
void TRUNCATE(double& V);

// d is the distance from X to its only neighbour ROOTL.
void ONESIDEDBRACKET(const double& X, const double& ROOTL, double& X0, double& X1);

// d is the smaller distance from X to ROOTL and to ROOTR.
void TWOSIDEDBRACKET(const double& X, const double& ROOTL, const double& ROOTR, double& X0,
                     double& X1);

}  // namespace survey
