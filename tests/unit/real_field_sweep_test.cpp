// real_digits against a slow exact model of the same steps: MPFR at 64 bits with rounding to
// nearest stands for every working-precision operation, and exact comparisons with powers of ten
// decide the digit count; seeded random sweeps over the whole exponent range.
#include <gtest/gtest.h>
#if !SURVEY_TEST_REPLAY_REFERENCES
#include <gmp.h>
#include <mpfr.h>
#endif

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "reference_tape.h"
#include "textio/arithmetic/extended.h"
#include "textio/fields/real_field.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/record_writer.h"

namespace textio {
namespace {

using testing_support::length_when_replayed;

struct model_digits {
  std::string digits;
  int exponent;
};

#if !SURVEY_TEST_REPLAY_REFERENCES

constexpr mpfr_prec_t working_bits = 64;
constexpr mpfr_prec_t exact_bits = 1200;  // holds 10^n exactly for |n| <= 340 (5^340 < 2^800)
constexpr int lowest_power = -330;
constexpr int highest_power = 330;

// 10^n for the powers the doubles span: exact for n >= 0, and rounded at 1200 bits below 1,
// which no double comes near enough to confuse.
class exact_powers {
 public:
  exact_powers() {
    for (int n = lowest_power; n <= highest_power; ++n) {
      mpfr_t& p = powers_[static_cast<std::size_t>(n - lowest_power)];
      mpfr_init2(p, exact_bits);
      mpfr_set_ui(p, 10, MPFR_RNDN);
      mpfr_pow_si(p, p, n, MPFR_RNDN);
    }
  }
  ~exact_powers() {
    for (mpfr_t& p : powers_)
      mpfr_clear(p);
  }
  const mpfr_t& operator[](int n) const {
    return powers_[static_cast<std::size_t>(n - lowest_power)];
  }

 private:
  mpfr_t powers_[highest_power - lowest_power + 1];
};

const exact_powers& powers() {
  static const exact_powers p;
  return p;
}

// floor(log10 a) + 1 decided by exact comparison.
int exact_digit_count(double a) {
  int n = static_cast<int>(std::floor(std::log10(a)));
  while (mpfr_cmp_d(powers()[n], a) > 0)
    --n;
  while (mpfr_cmp_d(powers()[n + 1], a) <= 0)
    ++n;
  return n + 1;
}

// One working-precision value.
struct working {
  working() { mpfr_init2(v, working_bits); }
  ~working() { mpfr_clear(v); }
  working(const working&) = delete;
  working& operator=(const working&) = delete;
  mpfr_t v;
};

int model_decimal_order(double a) {
  if (a >= 1.0 && a < 10.0) return 1;
  if (a >= 1.0) return exact_digit_count(a);
  working l;
  mpfr_set_d(l.v, a, MPFR_RNDN);
  mpfr_log10(l.v, l.v, MPFR_RNDN);
  mpfr_sub_d(l.v, l.v, 0.00001, MPFR_RNDN);
  return static_cast<int>(mpfr_get_si(l.v, MPFR_RNDZ));
}

void model_power_of_ten(working& r, unsigned n) {
  working b;
  mpfr_set_ui(r.v, (n & 1u) ? 10 : 1, MPFR_RNDN);
  mpfr_set_ui(b.v, 10, MPFR_RNDN);
  for (n >>= 1; n != 0; n >>= 1) {
    mpfr_sqr(b.v, b.v, MPFR_RNDN);
    if (n & 1u) mpfr_mul(r.v, r.v, b.v, MPFR_RNDN);
  }
}

model_digits model_real_digits(double x) {
  const int k0 = model_decimal_order(std::fabs(x));
  int p = 15 - k0;
  working t;
  if (p > 307) {
    mpfr_set_d(t.v, x, MPFR_RNDN);
    mpfr_mul_d(t.v, t.v, 1.0E+307, MPFR_RNDN);
    x = mpfr_get_d(t.v, MPFR_RNDN);
    p -= 307;
  }
  working power;
  model_power_of_ten(power, static_cast<unsigned>(p < 0 ? -p : p));
  mpfr_set_d(t.v, x, MPFR_RNDN);
  if (p > 0) mpfr_mul(t.v, t.v, power.v, MPFR_RNDN);
  if (p < 0) mpfr_div(t.v, t.v, power.v, MPFR_RNDN);
  const double y = std::fabs(mpfr_get_d(t.v, MPFR_RNDN));
  mpfr_set_d(t.v, y, MPFR_RNDN);
  mpfr_add_d(t.v, t.v, 0.5, MPFR_RNDN);
  const double rounded = mpfr_get_d(t.v, MPFR_RNDN);
  const auto n = static_cast<unsigned long long>(std::floor(rounded));
  char text[24];
  std::snprintf(text, sizeof text, "%015llu", n);
  std::string s(text);
  if (s.size() == 16) return {s.substr(0, 15), k0 + 1};
  return {s, k0};
}

// The correctly rounded 15 digits, for the statistic only.
model_digits correctly_rounded(double x) {
  working v;
  mpfr_set_d(v.v, x, MPFR_RNDN);
  mpfr_exp_t e = 0;
  char buffer[32];
  mpfr_get_str(buffer, &e, 10, 15, v.v, MPFR_RNDN);
  const char* digits = buffer[0] == '-' ? buffer + 1 : buffer;
  return {digits, static_cast<int>(e)};
}

// The model's digits and the correctly rounded ones, as one text.
std::string model_and_correct_text(double x) {
  const model_digits m = model_real_digits(x);
  const model_digits c = correctly_rounded(x);
  return m.digits + " " + std::to_string(m.exponent) + " " + c.digits + " " +
         std::to_string(c.exponent);
}
#endif  // !SURVEY_TEST_REPLAY_REFERENCES

// Computed with MPFR where it is at hand, replayed elsewhere.
void reference_digits([[maybe_unused]] double x, model_digits& model, model_digits& correct) {
  const std::string text = SURVEY_REFERENCE(model_and_correct_text(x));
  char model_digits_text[32] = "";
  char correct_digits_text[32] = "";
  model.exponent = correct.exponent = 0;
  std::sscanf(text.c_str(), "%31s %d %31s %d", model_digits_text, &model.exponent,
              correct_digits_text, &correct.exponent);
  model.digits = model_digits_text;
  correct.digits = correct_digits_text;
}

int reference_digit_count([[maybe_unused]] double v) {
  return std::atoi(SURVEY_REFERENCE(std::to_string(exact_digit_count(v))).c_str());
}

double random_finite(std::mt19937_64& rng) {
  for (;;) {
    const double d = std::bit_cast<double>(rng());
    if (std::isfinite(d) && d != 0.0) return d;
  }
}

// Values that sit where the steps are delicate: next to powers of ten and at the edges of the
// cut-off band.
double random_delicate(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> power(-323, 308);
  std::uniform_int_distribution<int> steps(-8, 8);
  const int n = power(rng);
  char literal[16];
  std::snprintf(literal, sizeof literal, "1e%d", n);
  double v = std::strtod(literal, nullptr);
  // 10^(n + 0.00001) by one multiplication, rounded alike on every host (a maths library's pow
  // differs in the last bit between hosts, and the replayed references are for the operands
  // drawn where they were recorded); it lands within a few doubles of the band's upper edge.
  if (rng() & 1) v *= 1.0000230261160268;
  for (int s = steps(rng); s != 0; s += s > 0 ? -1 : 1)
    v = std::nextafter(v, s > 0 ? std::numeric_limits<double>::infinity() : 0.0);
  if (!std::isfinite(v) || v == 0.0) return 1.0;
  return (rng() & 2) ? -v : v;
}

TEST(RealDigitsSweep, MatchesTheExactModelOfTheSteps) {
  std::mt19937_64 rng(20240611);
  const long random_count = length_when_replayed(900'000);
  const long delicate_count = length_when_replayed(100'000);
  long mismatches = 0;
  long differs_from_correct_rounding[2] = {0, 0};  // random, delicate
  for (long i = 0; i < random_count + delicate_count; ++i) {
    const double x = i < random_count ? random_finite(rng) : random_delicate(rng);
    const decimal_digits d = real_digits(x);
    model_digits m;
    model_digits exact;
    reference_digits(x, m, exact);
    const std::string got(d.digits, 15);
    if (got != m.digits || d.exponent != m.exponent || d.zero) {
      if (++mismatches <= 10)
        ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << x << "): got " << got
                      << " e" << d.exponent << ", model " << m.digits << " e" << m.exponent;
    }
    if (exact.digits != got || exact.exponent != d.exponent)
      ++differs_from_correct_rounding[i < random_count ? 0 : 1];
  }
  EXPECT_EQ(mismatches, 0);
  std::printf(
      "[ stat     ] differ from the correctly rounded 15 digits: %ld of %ld random values, "
      "%ld of %ld values next to powers of ten and band edges\n",
      differs_from_correct_rounding[0], random_count, differs_from_correct_rounding[1],
      delicate_count);
}

// A working-precision value as sign, significand and the power of two of its last bit.
std::string working_text(bool negative, std::uint64_t significand, long exponent) {
  char text[48];
  std::snprintf(text, sizeof text, "%c%016llxp%ld", negative ? '-' : '+',
                static_cast<unsigned long long>(significand), exponent);
  return text;
}

std::string working_text(extended v) {
  return working_text(v.sign_bit(), v.significand(), (v.sign_exponent() & 0x7FFF) - 16383 - 63);
}

#if !SURVEY_TEST_REPLAY_REFERENCES
// The model's logarithm of a nonzero |x| (rounded to the working precision), digit count, digits
// and exponent, as one text.
std::string model_text(double x) {
  working l;
  mpfr_set_d(l.v, std::fabs(x), MPFR_RNDN);
  mpfr_log10(l.v, l.v, MPFR_RNDN);
  mpz_t m;
  mpz_init(m);
  const long exponent = mpfr_get_z_2exp(m, l.v);
  const bool negative = mpz_sgn(m) < 0;
  mpz_abs(m, m);
  const std::uint64_t significand = mpz_get_ui(m);
  mpz_clear(m);
  const model_digits d = model_real_digits(x);
  return working_text(negative, significand, exponent) + " " +
         std::to_string(model_decimal_order(std::fabs(x))) + " " + d.digits + " " +
         std::to_string(d.exponent);
}
#endif

// The digit count below 1 as the integer emulation forms it, whichever backend this build's
// working precision is.
std::int32_t soft_decimal_order(double a) {
  return truncate_to_int32(log10_extended(soft_extended(a)) - soft_extended(0.00001));
}

// 10^(m + 0.00001) to the nearest double, from its decimal digits rather than a maths library's
// pow, whose last bit differs between hosts and which misses the doubles right at the edge.
double band_upper_edge(int m) {
  char literal[80];
  std::snprintf(literal, sizeof literal, "1.00002302611602688067106497934644957978248468e%d", m);
  return std::strtod(literal, nullptr);
}

// Below 1 the digit count changes where log10(a) - 0.00001 crosses an integer, at
// a = 10^(m + 0.00001); there one bit of the logarithm can decide it. Every double within a
// window around that edge, for every m a double reaches, on this build's backend (the logarithm,
// correctly rounded, and the whole digits) and on the integer emulation (the digit count).
TEST(RealDigitsSweep, UpperEdgeOfTheBandOnBothBackends) {
  constexpr int window = 8;
  long checked = 0;
  long mismatches = 0;
  long windows_off_the_edge = 0;
  for (int m = -1; m >= -323; --m) {
    int lowest_order = 0;
    int highest_order = 0;
    // (At m = -323 the edge is the second denormal, and the window starts at the first.)
    double v = band_upper_edge(m);
    for (int s = 0; s < window && v > std::numeric_limits<double>::denorm_min(); ++s)
      v = std::nextafter(v, 0.0);
    for (int s = 0; s <= 2 * window; ++s, v = std::nextafter(v, 1.0)) {
      const double x = (s & 1) ? -v : v;
      char model_log[48] = "";
      int model_order = 0;
      char model_digits_text[32] = "";
      int model_exponent = 0;
      const std::string text = SURVEY_REFERENCE(model_text(x));
      std::sscanf(text.c_str(), "%47s %d %31s %d", model_log, &model_order, model_digits_text,
                  &model_exponent);
      const std::string log = working_text(log10_extended(extended(v)));
      const decimal_digits d = real_digits(x);
      const std::string got(d.digits, 15);
      const std::int32_t order = decimal_order(v);
      const std::int32_t soft_order = soft_decimal_order(v);
      ++checked;
      if (s == 0) lowest_order = model_order;
      highest_order = model_order;
      if (log != model_log || order != model_order || soft_order != model_order ||
          got != model_digits_text || d.exponent != model_exponent) {
        if (++mismatches <= 10)
          ADD_FAILURE() << std::hexfloat << x << std::defaultfloat << " (" << x << "): log10 "
                        << log << ", model's " << model_log << "; digit count " << order
                        << ", emulation's " << soft_order << ", model's " << model_order << "; got "
                        << got << " e" << d.exponent << ", model " << model_digits_text << " e"
                        << model_exponent;
      }
    }
    // The window straddles the edge: the model's count steps from m to m + 1 inside it.
    if ((lowest_order > m || highest_order < m + 1) && ++windows_off_the_edge <= 10)
      ADD_FAILURE() << "the window for m = " << m << " runs from digit count " << lowest_order
                    << " to " << highest_order;
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(windows_off_the_edge, 0);
  std::printf(
      "[ stat     ] %ld doubles at the band's upper edge, 10^(m + 0.00001) for m from -1 "
      "to -323, checked on both backends\n",
      checked);
}

// The digit count near every power of ten a double can reach follows the exact side of the
// power, also where the logarithm lands within rounding of the integer.
TEST(RealDigitsSweep, DigitCountFollowsTheExactSideOfEveryPower) {
  for (int n = 1; n <= 308; ++n) {
    char literal[16];
    std::snprintf(literal, sizeof literal, "1e%d", n);
    double v = std::strtod(literal, nullptr);
    for (int s = 0; s < 3; ++s)
      v = std::nextafter(v, 0.0);
    for (int s = 0; s < 7; ++s, v = std::nextafter(v, std::numeric_limits<double>::infinity())) {
      SCOPED_TRACE(testing::Message() << std::hexfloat << v);
      EXPECT_EQ(decimal_order(v), reference_digit_count(v));
    }
  }
}

}  // namespace
}  // namespace textio
