// scripted_session.h — the answers of the scripted seven-location session used by tests and
// benchmarks: the worked location (one-sided, bracket [1.0, 1.5]), two-sided locations, a root
// truncated to zero, a negative root, a bracket of zero width (the secant step divides zero by
// zero) and the answers "yes" and "no".
#pragma once

namespace textio::testing_support {

inline constexpr char seven_location_answers[] =
    "n\n1.125 2.375\n"
    "y\n1.26864 0.5 2.0\n"
    "Y\n0.00004 -1.2686 1.2686\n"
    "n\n-1.2686 -2.0\n"
    "y\n2.5 2.5 3.0\n"
    "yes\n-1.2686, -2.0, -0.5\n"
    "no\n2.5, 2.0\n";

}  // namespace textio::testing_support
