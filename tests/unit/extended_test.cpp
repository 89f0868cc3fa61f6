// Working-precision type: comparisons with NaN, truncation to 32 bits, sign-only negation.
#include "textio/arithmetic/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace textio {
namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

TEST(ExtendedCompare, UnorderedCountsAsBelowAndEqualButNotAbove) {
  struct row {
    double a, b;
    bool below, equal, above;
  };
  const row rows[] = {
      {1.0, 2.0, true, false, false},
      {2.0, 1.0, false, false, true},
      {1.0, 1.0, false, true, false},
      {-0.0, 0.0, false, true, false},
      {nan_value, 1.0, true, true, false},
      {1.0, nan_value, true, true, false},
      {nan_value, nan_value, true, true, false},
      {-inf, inf, true, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << " vs " << r.b);
    EXPECT_EQ(below(r.a, r.b), r.below);
    EXPECT_EQ(equal(r.a, r.b), r.equal);
    EXPECT_EQ(above(r.a, r.b), r.above);
  }
}

TEST(ExtendedTruncate, OutOfRangeAndNonFiniteGiveMinimum) {
  struct row {
    extended v;
    std::int32_t expected;
  };
  const extended just_below_2_31 = extended(2147483647.0) + extended(0.5);
  const row rows[] = {
      {extended(1.9), 1},
      {extended(-1.9), -1},
      {extended(2147483647.0), 2147483647},
      {just_below_2_31, 2147483647},
      {extended(2147483648.0), INT32_MIN},
      {extended(-2147483648.0), INT32_MIN},
      {extended(-2147483648.0) - extended(0.5), INT32_MIN},  // truncates to -2^31: in range
      {extended(-2147483649.0), INT32_MIN},
      {extended(nan_value), INT32_MIN},
      {extended(inf), INT32_MIN},
      {extended(-inf), INT32_MIN},
  };
  for (const row& r : rows)
    EXPECT_EQ(truncate_to_int32(r.v), r.expected);
}

TEST(ExtendedSign, NegationAndAbsoluteValueTouchOnlyTheSignOfANaN) {
  const extended default_nan = extended(0.0) / extended(0.0);
  EXPECT_TRUE(default_nan.is_nan());
  EXPECT_TRUE(default_nan.sign_bit()) << "the default NaN has its sign bit set";
  EXPECT_FALSE((-default_nan).sign_bit());
  EXPECT_FALSE(abs(default_nan).sign_bit());
  EXPECT_EQ((-default_nan).significand(), default_nan.significand());
  EXPECT_TRUE(std::signbit(default_nan.to_double()));
}

TEST(ExtendedPrecision, SumKeepsSixtyFourBitsUntilRoundedToDouble) {
  // 1 + 2^-60 exists in the working precision but not in double.
  const extended tiny = scale_by_power_of_two(extended(1.0), -60);
  const extended sum = extended(1.0) + tiny;
  EXPECT_TRUE(above(sum, extended(1.0)));
  EXPECT_EQ(sum.to_double(), 1.0);
}

TEST(ExtendedPrecision, ProductAndSumAreRoundedSeparately) {
  // Each row tells a fused multiply-add, or a product rounded to double, from the working
  // precision's own rounding of a * b and then of the sum.
  struct row {
    const char* name;
    double a, b, c;
    double expected;  // a*b rounded to 64 bits, plus c, rounded
  };
  const row rows[] = {
      // a*b = 1 - 2^-80 rounds to 1 in 64 bits; fused, the sum would be -2^-80
      {"not contracted", 1.0 + 0x1p-40, 1.0 - 0x1p-40, -1.0, 0.0},
      // a*b = 1 + 2^-29 + 2^-60 is exact in 64 bits; rounded to double the sum would be 0
      {"not rounded to double", 1.0 + 0x1p-30, 1.0 + 0x1p-30, -(1.0 + 0x1p-29), 0x1p-60},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const extended sum = extended(r.a) * extended(r.b) + extended(r.c);
    EXPECT_EQ(sum.to_double(), r.expected);
    EXPECT_FALSE(std::signbit(sum.to_double()));
  }
  // Plain double arithmetic must not be contracted by the build either (no -ffp-contract=fast,
  // no fast-math): values the compiler cannot see keep it from folding the expression.
  volatile double a = rows[0].a, b = rows[0].b, c = rows[0].c;
  const double plain = a * b + c;
  EXPECT_EQ(plain, 0.0);
  EXPECT_FALSE(std::signbit(plain));
}

}  // namespace
}  // namespace textio
