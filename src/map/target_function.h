// target_function.h — the survey's target function f(x) in plain double precision, and its real
// roots, for drawing.
#pragma once

#include <vector>

namespace survey_map {

// f(x) = 0.0005 exp(-0.004 x^2) (5 exp(-x^2) - 1) (x^6 - 54.42193 x^5 - 13.910402 x^4
//        + 914.713 x^3 + 502.451 x^2 - 3846.1443 x - 4190.0264), with the survey's constants. A
// picture needs no agreement with the survey's last bits, so no working precision here.
double target_function(double x);

// Every real root of f, ascending: the two roots of the bell factor and the real roots of the
// sextic. (Where the Gaussian factor underflows, far out, f evaluates to zero without a root.)
const std::vector<double>& target_roots();

}  // namespace survey_map
