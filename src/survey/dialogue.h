// dialogue.h — CALC: asks for a root and its neighbours, truncates them to four decimals and
// returns the bracket around the root.
#pragma once

namespace survey {

// Kept from one call to the next by the caller: a null answer leaves the previous value in place.
struct saved_answers {
  char ANSWER = '\0';
  double ROOTL = 0.0;
  double ROOTR = 0.0;
};

void CALC(double& X0, double& X1, double& X, saved_answers& SAVED);

}  // namespace survey
