// dialogue.h — CALC: asks for a root and its neighbours, truncates them to four decimals and
// returns the bracket around the root.
#pragma once

namespace survey {

void CALC(double& X0, double& X1, double& X);

// Forgets the answers kept from call to call (for in-process runs in tests).
void RESETCALC();

}  // namespace survey
