// Bracket arithmetic: truncation to four decimals in working precision, and the bracket from the
// distance to the nearer neighbour.
#include "survey/bracket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "unit/working_precision_reference.h"

namespace survey {
namespace {

using textio::testing_support::wp;

// Seventeen significant digits tell any two doubles apart, so failure messages show which
// neighbour was produced.
std::string g17(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// Comparing bit patterns separates -0.0 from +0.0, which == would treat as equal.
std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

double decimal(const char* text) {
  return std::strtod(text, nullptr);
}

// Bitwise equality, with both values printed in %.17g on failure.
#define EXPECT_SAME_DOUBLE(actual, expected)    \
  EXPECT_EQ(bits_of(actual), bits_of(expected)) \
      << "got " << g17(actual) << ", want " << g17(expected)

TEST(Truncate, DropsEverythingAfterTheFourthDecimalInWorkingPrecision) {
  struct row {
    const char* typed;
    const char* expected;
  };
  // Expected values are parsed with strtod, so each is the double nearest its text, not a
  // separately rounded product.
  const row rows[] = {
      // the double just below a four-decimal number loses a unit: the product is not rounded
      {"1.2345", "1.2344"},
      {"-1.2345", "-1.2344"},
      {"3.3", "3.2999"},
      {"4.35", "4.3499"},
      {"2.3456", "2.3456"},
      {"0.1", "0.1"},
      {"0.5", "0.5"},
      {"1.1", "1.1"},
      {"2.0", "2.0"},
      {"2.71828", "2.7182"},
      {"-1.23456", "-1.2345"},
      {"1.0001", "1.0"},
      // products of 2^31 and more convert to -2147483648
      {"214748.3648", "-214748.3648"},
      {"1000000.0", "-214748.3648000001"},
      {"214748.3647", "214748.3647"},
      {"-214748.3648", "-214748.3648"},
      {"-0.00005", "0.0"},  // a positive zero: compared bit for bit
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    // The row "-0.00005" gives a product of -0.5, which truncates to integer zero and comes back
    // as +0.0, not -0.0.
    double v = decimal(r.typed);
    TRUNCATE(v);
    EXPECT_SAME_DOUBLE(v, decimal(r.expected));
  }
}

TEST(Truncate, NotANumberAndInfinityFollowTheOutOfRangeConversion) {
  double nan_value = std::numeric_limits<double>::quiet_NaN();
  double inf = std::numeric_limits<double>::infinity();
  TRUNCATE(nan_value);
  TRUNCATE(inf);
  EXPECT_TRUE(std::isnan(nan_value));
  EXPECT_TRUE(std::isnan(inf)) << "infinity minus infinity";
}

// Distance 0.5: the left end is x - 0.1*0.5 = 2.45 and the right end x + 0.3*0.5, whose double is
// 2.6499999999999999, not 2.65.
TEST(OneSidedBracket, ReachesATenthLeftAndThreeTenthsRight) {
  double x0 = 0.0, x1 = 0.0;
  ONESIDEDBRACKET(2.5, 2.0, x0, x1);
  EXPECT_SAME_DOUBLE(x0, 2.5 - 0.05);
  EXPECT_SAME_DOUBLE(x1, 2.5 + 0.15);
  EXPECT_SAME_DOUBLE(x0, 2.45);
  EXPECT_EQ(g17(x1), "2.6499999999999999");
  // The neighbour may lie on either side: only the distance counts.
  double y0 = 0.0, y1 = 0.0;
  // Neighbour 3.0 lies at the same distance 0.5 on the other side, so both ends must match the
  // first call bit for bit.
  ONESIDEDBRACKET(2.5, 3.0, y0, y1);
  EXPECT_SAME_DOUBLE(y0, x0);
  EXPECT_SAME_DOUBLE(y1, x1);
}

TEST(TwoSidedBracket, UsesTheNearerNeighbour) {
  double x = 1.26864, rootl = 0.5, rootr = 2.0;
  TRUNCATE(x);
  TRUNCATE(rootl);
  TRUNCATE(rootr);
  EXPECT_SAME_DOUBLE(x, 1.2686);
  double x0 = 0.0, x1 = 0.0;
  TWOSIDEDBRACKET(x, rootl, rootr, x0, x1);
  // DIST2 = 0.7314 < DIST1 = 0.7686: each assignment rounded to double.
  const double dist2 = abs(wp(rootr) - wp(x)).to_double();
  const double a = (wp(dist2) * wp(0.1)).to_double(), b = (wp(dist2) * wp(0.3)).to_double();
  EXPECT_SAME_DOUBLE(x0, (wp(x) - wp(a)).to_double());
  EXPECT_SAME_DOUBLE(x1, (wp(x) + wp(b)).to_double());
  // An independent check with plain doubles, in case the working-precision rebuild shared a
  // mistake with the macro.
  EXPECT_NEAR(x0, 1.2686 - 0.07314, 1e-15);
  EXPECT_NEAR(x1, 1.2686 + 0.21942, 1e-15);
}

TEST(TwoSidedBracket, EqualDistancesZeroDistanceAndNaN) {
  const double nan_value = std::numeric_limits<double>::quiet_NaN();
  struct row {
    const char* name;
    double x, rootl, rootr;
    double d;  // the distance the bracket must come from
  };
  const row rows[] = {
      {"equal distances", 1.0, 0.5, 1.5, 0.5},
      {"left nearer", 1.0, 0.75, 1.5, 0.25},
      {"right nearer", 1.0, 0.25, 1.5, 0.5},
      {"neighbour equal to the root", 1.25, 1.25, 3.0, 0.0},
      {"NaN left takes the first branch", 1.0, nan_value, 1.5, nan_value},
      {"NaN right takes the first branch", 1.0, 0.75, nan_value, 0.25},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row's two-sided bracket must equal a one-sided bracket whose neighbour lies d below x,
    // so only the chosen distance matters.
    double x0 = 0.0, x1 = 0.0, e0 = 0.0, e1 = 0.0;
    TWOSIDEDBRACKET(r.x, r.rootl, r.rootr, x0, x1);
    ONESIDEDBRACKET(r.x, r.x - r.d, e0, e1);
    EXPECT_EQ(bits_of(x0), bits_of(e0)) << g17(x0);
    EXPECT_EQ(bits_of(x1), bits_of(e1)) << g17(x1);
  }
  // Zero distance makes a zero-width bracket: both ends equal x.
  double x0 = 0.0, x1 = 0.0;
  TWOSIDEDBRACKET(1.25, 1.25, 3.0, x0, x1);
  EXPECT_SAME_DOUBLE(x0, 1.25);
  EXPECT_SAME_DOUBLE(x1, 1.25);
}

}  // namespace
}  // namespace survey
