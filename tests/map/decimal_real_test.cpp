// decimal_real_test.cpp — the map's number reader against MPFR's correctly rounded reading of the
// same text, bit for bit: the boundaries that matter (ties, the subnormal range and its floor, the
// top of the range) in a table, then a seeded sweep of every form a 25-column field can take.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "map/coords_file.h"
#include "map/decimal_real.h"
#include "map_cases.h"

namespace survey_map {
namespace {

std::uint64_t bits_of(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The double MPFR reads from the text, rounded to nearest with the double's subnormals; past the
// largest double, the largest double (as the map keeps it).
double mpfr_reading(std::string text) {
  for (char& c : text)
    if (c == 'D') c = 'e';
  const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t value;
  mpfr_init2(value, DBL_MANT_DIG);
  char* end = nullptr;
  int inexact = mpfr_strtofr(value, text.c_str(), &end, 10, MPFR_RNDN);
  EXPECT_EQ(*end, '\0') << "MPFR stopped reading " << text;
  inexact = mpfr_check_range(value, inexact, MPFR_RNDN);
  mpfr_subnormalize(value, inexact, MPFR_RNDN);
  double out = mpfr_get_d(value, MPFR_RNDN);
  mpfr_clear(value);
  mpfr_set_emin(emin);
  mpfr_set_emax(emax);
  return std::isinf(out) ? std::copysign(DBL_MAX, out) : out;
}

struct reading_case {
  const char* boundary;
  const char* text;
  double value;
};

TEST(DecimalReal, BoundariesReadToTheNearestDouble) {
  const reading_case cases[] = {
      {"a tie rounds to the even neighbour, down", "9007199254740993.", 0x1p53},
      {"a tie rounds to the even neighbour, up", "9007199254740995.", 0x1.0000000000002p53},
      {"just past a tie rounds up", "9007199254740993.0000001", 0x1.0000000000001p53},
      {"a fraction with no end in binary", "0.100000000000000", 0x1.999999999999ap-4},
      {"negative zero keeps its sign", "-0.00000000000000", -0.0},
      {"leading zeros fill the field", "0.0000000000000000000001", 1e-22},
      {"the largest subnormal", "0.22250738585072011D-307", 0x0.fffffffffffffp-1022},
      {"the smallest normal", "0.22250738585072014D-307", 0x1p-1022},
      {"a subnormal of a few bits", "0.100000000000000D-320", 0x0.00000000000cap-1022},
      {"just above half the smallest subnormal", "0.24703282292062328D-323", 0x1p-1074},
      {"just below half the smallest subnormal", "0.24703282292062327D-323", 0.0},
      {"far below the subnormals, negative", "-0.100000000000000D-400", -0.0},
      {"the largest double", "0.17976931348623157D+309", DBL_MAX},
      {"past the largest double", "0.179769313486232D+309", DBL_MAX},
      {"far past the largest double, negative", "-0.100000000000000D+999", -DBL_MAX},
      {"zero digits at any power", "0.00000000000000D+999", 0.0},
  };
  for (const reading_case& c : cases) {
    SCOPED_TRACE(std::string(c.boundary) + ": " + c.text);
    const std::optional<double> value = parse_real_field(testing::right_aligned(c.text));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(bits_of(*value), bits_of(c.value)) << *value;
    EXPECT_EQ(bits_of(*value), bits_of(mpfr_reading(c.text)));
  }
}

TEST(DecimalReal, EveryFieldReadsAsMpfrReadsIt) {
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 30000; ++i) {
    const std::string text = testing::random_real(random);
    const std::optional<double> value = parse_real_field(testing::right_aligned(text));
    ASSERT_TRUE(value.has_value()) << text;
    ASSERT_EQ(bits_of(*value), bits_of(mpfr_reading(text))) << text << " read as " << *value;
  }
}

// Values between doubles exactly where two neighbours meet, beyond what 24 digits can hold.
TEST(DecimalReal, ExactTiesBetweenNeighboursGoToTheEvenOne) {
  for (const double low : {1.0, 0x1.fffffffffffffp-1, 0x1p-1074, 0x1.8p-1073, DBL_MIN, 1e300}) {
    // low + half a step as an exact decimal: halves of binary fractions end in a 5.
    const double high = std::nextafter(low, INFINITY);
    mpfr_t mid;
    mpfr_init2(mid, 2200);
    mpfr_set_d(mid, low, MPFR_RNDN);
    mpfr_add_d(mid, mid, high, MPFR_RNDN);
    mpfr_div_2ui(mid, mid, 1, MPFR_RNDN);
    // 800 digits hold every such midpoint exactly, the subnormal ones included.
    mpfr_exp_t exponent = 0;
    char* digits = mpfr_get_str(nullptr, &exponent, 10, 800, mid, MPFR_RNDN);
    const double read =
        nearest_double(false, digits, static_cast<int>(exponent - std::strlen(digits)));
    const bool low_is_even = (bits_of(low) & 1) == 0;
    EXPECT_EQ(bits_of(read), bits_of(low_is_even ? low : high)) << digits << "e" << exponent;
    mpfr_free_str(digits);
    mpfr_clear(mid);
  }
}

}  // namespace
}  // namespace survey_map
