// survey_texts.h — bytes every kind of test (and the benchmarks) expects from or gives to the
// survey, written once: the line break of its records, the pause that ends each run, the answers of
// one location and of the scripted seven-location session.
#pragma once

#include <string>

namespace test_texts {

// Every record the program writes ends with these two bytes.
inline const std::string crlf = "\r\n";
// What the stop writes before it waits for Enter.
inline const std::string pause_texts = "\nProgram completed\nPress Enter to Continue.";
// The worked location: answered "n", then "1.125 2.375"; the bracket is [1.0, 1.5].
inline const std::string one_location = "n\n1.125 2.375\n";
// The worked location answered at each of the seven prompts.
inline const std::string seven_locations = one_location + one_location + one_location +
                                           one_location + one_location + one_location +
                                           one_location;

// The scripted seven-location session: the worked location (one-sided, bracket [1.0, 1.5]),
// two-sided locations, a root truncated to zero, a negative root, a bracket of zero width (the
// secant step divides zero by zero) and the answers "yes" and "no".
inline constexpr char seven_location_answers[] =
    "n\n1.125 2.375\n"
    "y\n1.26864 0.5 2.0\n"
    "Y\n0.00004 -1.2686 1.2686\n"
    "n\n-1.2686 -2.0\n"
    "y\n2.5 2.5 3.0\n"
    "yes\n-1.2686, -2.0, -0.5\n"
    "no\n2.5, 2.0\n";

}  // namespace test_texts
