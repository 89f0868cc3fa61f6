// exp_real: its special cases by the exponent of the argument, and its accuracy against expl and
// a correctly rounded MPFR exponential.
#include <gtest/gtest.h>
#if !SURVEY_TEST_REPLAY_REFERENCES
#include <mpfr.h>
#endif

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "reference_tape.h"
#include "textio/arithmetic/extended.h"

namespace textio {
namespace {

std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}
double from_bits(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, 8);
  return v;
}

std::string hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

using testing_support::bits_text;
using testing_support::double_from_bits_text;
using testing_support::length_when_replayed;

const double inf = std::numeric_limits<double>::infinity();
const std::uint64_t quiet_bit = 0x0008000000000000ull;

TEST(ExpReal, SpecialCasesByExponent) {
  const double min_subnormal = std::numeric_limits<double>::denorm_min();
  struct row {
    const char* name;
    double x;
    double expected;  // compared bit for bit
  };
  const row rows[] = {
      {"below -16384 in magnitude", -16384.0, 0.0},
      {"above 16384", 16384.0, inf},
      {"largest double", std::numeric_limits<double>::max(), inf},
      {"the general path overflows the working range", 16383.99, inf},
      {"the general path underflows the working range", -16383.99, 0.0},
      {"-800 underflows the double range", -800.0, 0.0},
      {"-745.2 rounds below half the smallest subnormal", -745.2, 0.0},
      {"-745 gives the smallest subnormal", -745.0, min_subnormal},
      {"minus infinity", -inf, 0.0},
      {"plus infinity", inf, inf},
      {"minus zero", -0.0, 1.0},
      {"plus zero", 0.0, 1.0},
      {"smallest subnormal", min_subnormal, 1.0},
      // below 2^-31 the result is 1 + x: 1 + 2^-53 is a tie and goes to 1, though e^x lies above
      // the tie
      {"2^-53 is 1 + x, not e^x", 0x1p-53, 1.0},
      {"-2^-32", -0x1p-32, 1.0 - 0x1p-32},
      // Both sides of 2^-31 with 1 + x exactly halfway between two doubles and the even one
      // below: 1 + x rounds down, while the general path keeps e^x - (1 + x) = x^2/2 (about
      // 2^-63) and rounds up.
      {"largest exponent taking 1 + x", 0x1.ffffe8p-32, 0x1.00000001ffffep+0},
      {"2^-31 and above take the general path", 0x1.000004p-31, 0x1.0000000200001p+0},
      {"one", 1.0, 0x1.5bf0a8b145769p+1},
      {"minus one", -1.0, 0x1.78b56362cef38p-2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const double y = exp_real(r.x);
    EXPECT_EQ(bits_of(y), bits_of(r.expected)) << hex(y) << " for " << hex(r.x);
  }
}

TEST(ExpReal, NaNs) {
  const double quiet = from_bits(0x7FF8000000001234ull);
  const double negative_quiet = from_bits(0xFFF8000000004321ull);
  const double signalling = from_bits(0x7FF0000000000001ull);
  EXPECT_EQ(bits_of(exp_real(quiet)), bits_of(quiet));
  EXPECT_EQ(bits_of(exp_real(negative_quiet)), bits_of(negative_quiet));
  // The default NaN: quiet, sign set, no payload.
  const double default_nan = (extended(0.0) / extended(0.0)).to_double();
  EXPECT_EQ(bits_of(default_nan), 0xFFF8000000000000ull);
  const double from_signalling = exp_real(signalling);
  EXPECT_EQ(bits_of(from_signalling), bits_of(default_nan)) << hex(from_signalling);
  EXPECT_NE(bits_of(from_signalling) & quiet_bit, 0u);
}

// Counts the doubles in [-745, 0] on which exp_real differs from expl rounded to double, and
// asserts it never differs by more than one unit in the last place.
TEST(ExpReal, AgreesWithExplWithinOneUlpOnAMillionArguments) {
  std::mt19937_64 random(0x5eed);
  std::uniform_real_distribution<double> argument(-745.0, 0.0);
  int differing = 0;
  const long count = length_when_replayed(1'000'000);
  for (long i = 0; i < count; ++i) {
    const double x = argument(random);
    const double ours = exp_real(x);
    const double theirs = static_cast<double>(std::exp(static_cast<long double>(x)));
    const std::int64_t ulps = static_cast<std::int64_t>(bits_of(ours) - bits_of(theirs));
    ASSERT_LE(std::llabs(ulps), 1)
        << "x = " << hex(x) << ": " << hex(ours) << " vs " << hex(theirs);
    if (ulps != 0) ++differing;
  }
  std::printf("exp_real differs from expl by one ulp on %d of %ld arguments\n", differing, count);
}

#if !SURVEY_TEST_REPLAY_REFERENCES
double correctly_rounded_exp(double a) {
  mpfr_t x, y;
  mpfr_inits2(256, x, y, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(x, a, MPFR_RNDN);
  mpfr_exp(y, x, MPFR_RNDN);
  const double correct = mpfr_get_d(y, MPFR_RNDN);
  mpfr_clears(x, y, static_cast<mpfr_ptr>(nullptr));
  return correct;
}
#endif

// The same against a correctly rounded exponential, with results below the double range rounded
// once to subnormals.
TEST(ExpReal, WithinOneUlpOfTheCorrectlyRoundedExponential) {
  std::mt19937_64 random(0xe4b);
  std::uniform_real_distribution<double> argument(-745.2, 709.0);
  int differing = 0;
  const long count = length_when_replayed(100'000);
  for (long i = 0; i < count; ++i) {
    const double a = argument(random);
    const double correct =
        double_from_bits_text(SURVEY_REFERENCE(bits_text(correctly_rounded_exp(a))));
    const double ours = exp_real(a);
    const std::int64_t ulps = static_cast<std::int64_t>(bits_of(ours) - bits_of(correct));
    ASSERT_LE(std::llabs(ulps), 1) << "x = " << hex(a);
    if (ulps != 0) ++differing;
  }
  std::printf("exp_real is not correctly rounded on %d of %ld arguments\n", differing, count);
}

#if defined(__x86_64__) || defined(__i386__)
std::uint16_t x87_control_word() {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

std::uint32_t sse_control() {
  std::uint32_t control = 0;
  asm volatile("stmxcsr %0" : "=m"(control));
  return control;
}

TEST(ArithmeticSetUp, RestoresNearestExtendedMaskedAndClearsFlags) {
  // Disturb every setting first: 53-bit precision and toward zero on the x87, toward zero and
  // flush-to-zero on SSE, flags raised.
  const std::uint16_t disturbed_x87 = 0x0E7F;
  const std::uint32_t disturbed_sse = 0x1F80u | 0x6000u | 0x8000u | 0x0040u;
  asm volatile("fldcw %0" : : "m"(disturbed_x87));
  asm volatile("ldmxcsr %0" : : "m"(disturbed_sse));
  std::feraiseexcept(FE_INEXACT | FE_UNDERFLOW);
  set_up_arithmetic();
  EXPECT_EQ(x87_control_word(), 0x037F) << std::hex << x87_control_word();
  EXPECT_EQ(sse_control(), 0x1F80u) << std::hex << sse_control();
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  // 1 + 2^-60 survives only with the 64-bit significand; 1 - 2^-66 comes back to 1 only when
  // rounding to nearest.
  const extended tiny = scale_by_power_of_two(extended(1.0), -60);
  EXPECT_TRUE(above(extended(1.0) + tiny, extended(1.0)));
  const extended nearly_one = extended(1.0) - scale_by_power_of_two(extended(1.0), -66);
  EXPECT_TRUE(equal(nearly_one, extended(1.0)));
}
#endif  // x86

}  // namespace
}  // namespace textio
