// roots.h — the eight real roots of f, each with the answer that surveys it rightly (the root and
// its true neighbours, to six decimals), and the y those right answers give, found by replaying
// them through the program itself.
#pragma once

#include <array>
#include <string>

namespace survey_check {

struct root_of_f {
  const char* name;   // to four decimals, rounded
  double value;       // more digits
  const char* right;  // the answers that survey it: "n" or "y", then the root and its neighbours
};

inline constexpr std::array<root_of_f, 8> ROOTS = {{
    {"-3.0000", -2.99999998395320, "n\n-3.000000 -1.613647\n"},
    {"-1.6136", -1.61364659473704, "y\n-1.613647 -3.000000 -1.613153\n"},
    {"-1.6132", -1.61315341658472, "y\n-1.613153 -1.613647 -1.268636\n"},
    {"-1.2686", -1.26863624117952, "y\n-1.268636 -1.613153 1.268636\n"},
    {"1.2686", 1.26863624117952, "y\n1.268636 -1.268636 3.141301\n"},
    {"3.1413", 3.14130059540737, "y\n3.141301 1.268636 3.141792\n"},
    {"3.1418", 3.14179205989747, "y\n3.141792 3.141301 54.365636\n"},
    {"54.3656", 54.3656357457318, "n\n54.365636 3.141792\n"},
}};

// The root a location's x surveys: the one within two ten-thousandths of it (the truncation to
// four decimals, and one unit more for a number stored just below itself), or -1.
int root_surveyed(double x);

// The y record ("y: " and its field) that root's right answers give, for each root.
const std::array<std::string, 8>& right_y_records();

}  // namespace survey_check
