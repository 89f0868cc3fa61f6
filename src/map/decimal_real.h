// decimal_real.h — the double nearest a decimal number, worked out with integers alone, so that
// every compiler and standard library reads a coordinate file to the same bits.
#pragma once

#include <string_view>

namespace survey_map {

// The double nearest digits × 10^exponent (digits: decimal digits only, leading zeros allowed),
// ties to even, negated when negative; subnormals as they round. A value past the largest double
// is the largest double, a nonzero one below half the smallest subnormal is zero, both with the
// number's sign.
double nearest_double(bool negative, std::string_view digits, int exponent);

}  // namespace survey_map
