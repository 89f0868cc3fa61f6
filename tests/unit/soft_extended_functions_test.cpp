// The exponential and the decimal logarithm of the software extended format against MPFR, and
// exp_real from both backends against each other.
#include <gtest/gtest.h>
#if !SURVEY_TEST_REPLAY_REFERENCES
#include <mpfr.h>
#endif

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "reference_tape.h"
#include "textio/arithmetic/extended.h"
#include "textio/arithmetic/soft_extended.h"

namespace textio {
namespace {

using testing_support::length_when_replayed;
using testing_support::sweep_length;

constexpr int bias = 16383;

// Exponent bias of the 80-bit format: a value with biased exponent field e and integer-bit
// significand s is s * 2^(e - bias - 63), so 1.0 is field 0x3FFF with s = 2^63.
std::string hex(soft_extended v) {
  // The text is "SSSS:" plus 16 digits, 21 characters with the terminator, so 1.0 prints as
  // "3FFF:8000000000000000"; comparing these strings compares encodings, NaN payloads and signed
  // zeros included.
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", v.sign_exponent(),
                static_cast<unsigned long long>(v.significand()));
  return text;
}

// Compares encodings, not values: +0 and -0 differ, and two NaNs are equal only with the same sign
// and payload.
bool same_bits(soft_extended a, soft_extended b) {
  return a.sign_exponent() == b.sign_exponent() && a.significand() == b.significand();
}

// Reads text from hex(): strtoul stops at the colon, and the significand starts at offset 5; any
// text of five characters or fewer gives a zero significand.
soft_extended from_hex(const std::string& text) {
  const auto sign_exponent = static_cast<std::uint16_t>(std::strtoul(text.c_str(), nullptr, 16));
  const std::uint64_t significand =
      text.size() > 5 ? std::strtoull(text.c_str() + 5, nullptr, 16) : 0;
  return soft_extended::from_bits(sign_exponent, significand);
}

#if !SURVEY_TEST_REPLAY_REFERENCES

// An MPFR number that frees itself.
class big {
 public:
  // precision is in bits; copying is deleted so each mpfr_t is cleared exactly once.
  explicit big(mpfr_prec_t precision) { mpfr_init2(x_, precision); }
  ~big() { mpfr_clear(x_); }
  big(const big&) = delete;
  big& operator=(const big&) = delete;
  mpfr_ptr get() { return x_; }

 private:
  mpfr_t x_;
};

// The exact value of a finite extended number.
void set_exact(mpfr_ptr target, soft_extended v) {
  // A zero exponent field (denormals) is scaled as if it were 1, since denormals share the
  // smallest normal's scale; e.g. 0x3FFF with 2^63 gives 2^63 * 2^(16383 - 16383 - 63) = 1.
  // Infinities and NaNs are outside its precondition.
  const int exponent = v.sign_exponent() & 0x7FFF;
  mpfr_set_ui_2exp(target, v.significand(), (exponent == 0 ? 1 : exponent) - bias - 63, MPFR_RNDN);
  // mpfr_set_ui_2exp takes an unsigned significand, so the sign is applied afterwards.
  if (v.sign_bit()) mpfr_neg(target, target, MPFR_RNDN);
}

// A nonzero normal MPFR value of at most 64 bits as an extended number.
soft_extended from_mpfr(mpfr_ptr x) {
  // Precondition: x nonzero, since countl_zero(0) is 64 and shifting by 64 is undefined, and
  // inside the normal range, since the biased exponent is written without a check.
  mpz_t z;
  mpz_init(z);
  const mpfr_exp_t e = mpfr_get_z_2exp(z, x);  // x = z * 2^e, |z| of 64 bits
  const bool negative = mpz_sgn(z) < 0;
  mpz_abs(z, z);
  std::uint64_t significand = mpz_get_ui(z);
  mpz_clear(z);
  // Normalizes so the integer bit is set, moving the exponent by the same amount; e.g. x = 1 gives
  // z = 2^63, e = -63, shift 0, biased = -63 + 63 + 16383 = 0x3FFF.
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  const auto biased = static_cast<int>(e) - shift + 63 + bias;
  return soft_extended::from_bits(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased),
                                  significand);
}

// 2^f rounded to 64 bits by MPFR.
soft_extended exp2_mpfr(soft_extended f) {
  // 64 bits is the format's significand width, so x holds f exactly and round-to-nearest gives the
  // correctly rounded 2^f.
  big x(64);
  big r(64);
  set_exact(x.get(), f);
  mpfr_exp2(r.get(), x.get(), MPFR_RNDN);
  return from_mpfr(r.get());
}

// |computed - exact| against half an ulp of the computed value plus 2^-120.
bool within_log10_bound(soft_extended x, soft_extended computed) {
  // 256 bits leaves the reference logarithm's own rounding error far below the 2^-120 slack.
  big exact(256);
  big value(256);
  big difference(256);
  big bound(256);
  set_exact(value.get(), x);
  mpfr_log10(exact.get(), value.get(), MPFR_RNDN);
  set_exact(value.get(), computed);
  mpfr_sub(difference.get(), value.get(), exact.get(), MPFR_RNDN);
  mpfr_abs(difference.get(), difference.get(), MPFR_RNDN);
  mpfr_set_ui_2exp(bound.get(), 1, -120, MPFR_RNDN);
  // A value with exponent field e has an ulp of 2^(e - bias - 63), so half an ulp is 2^(e - bias -
  // 64); for a result in [1, 2) that is 2^-64. A zero or denormal result gets only the 2^-120
  // term.
  const int exponent = computed.sign_exponent() & 0x7FFF;
  if (exponent != 0) {
    big half_ulp(64);
    mpfr_set_ui_2exp(half_ulp.get(), 1, exponent - bias - 64, MPFR_RNDN);
    mpfr_add(bound.get(), bound.get(), half_ulp.get(), MPFR_RNDN);
  }
  return mpfr_lessequal_p(difference.get(), bound.get()) != 0;
}

// 10^k rounded to the format.
soft_extended power_of_ten_mpfr(int k) {
  // 10 is exact at 64 bits and mpfr_pow_si rounds once; negative k gives rounded reciprocals.
  big p(64);
  mpfr_set_ui(p.get(), 10, MPFR_RNDN);
  mpfr_pow_si(p.get(), p.get(), k, MPFR_RNDN);
  return from_mpfr(p.get());
}
#endif  // !SURVEY_TEST_REPLAY_REFERENCES

soft_extended exp2_reference([[maybe_unused]] soft_extended f) {
  // The MPFR result goes through SURVEY_REFERENCE as hex text and is parsed back, so building with
  // or without MPFR yields the same value type; f is marked unused for the build without MPFR.
  return from_hex(SURVEY_REFERENCE(hex(exp2_mpfr(f))));
}

// Seeded mt19937_64, so each seed reproduces the same sequence of arguments on every platform.
class fraction_source {
 public:
  explicit fraction_source(std::uint64_t seed) : random_(seed) {}

  // f in [-1/2, 1/2]: uniform, near zero at every scale down to the denormals, or near 1/2.
  soft_extended next() {
    const std::uint16_t sign = (random_() & 1) ? 0x8000u : 0u;
    // The integer bit is always set, so every case except the denormal one is a normal encoding.
    const std::uint64_t significand = random_() | (1ull << 63);
    int exponent = 0;
    switch (random_() % 4) {
      case 0:
        // Exponent fields bias-2 down to bias-9 give |f| in [2^-9, 1/2).
        exponent = bias - 2 - static_cast<int>(random_() % 8);
        break;
      case 1:
        // Reaches down to |f| near 2^-121, where 2^f sits within a few ulps of 1.
        exponent = bias - 2 - static_cast<int>(random_() % 120);
        break;
      case 2:
        // Any exponent from 0 to bias-2; field 0 returns a denormal whose significand is shifted
        // right 0 to 63 places, and a shift of 0 keeps the integer bit, giving a pseudo-denormal.
        exponent = static_cast<int>(random_() % (bias - 1));
        if (exponent == 0) return soft_extended::from_bits(sign, significand >> (random_() % 64));
        break;
      default:  // just below 1/2
        // ~(r % 1024) keeps the top 54 bits set, so f lies within 1024 ulps below 1/2; the largest
        // such is the largest value below 1/2.
        return soft_extended::from_bits(sign | (bias - 2), ~(random_() % 1024));
    }
    return soft_extended::from_bits(static_cast<std::uint16_t>(sign | exponent), significand);
  }

 private:
  std::mt19937_64 random_;
};

TEST(SoftExp2Fraction, CorrectlyRoundedAtTheEndpointsAndForTinyArguments) {
  const soft_extended cases[] = {
      soft_extended(0.5),
      soft_extended(-0.5),
      soft_extended::from_bits(0x3FFD, ~0ull),  // largest below 1/2
      soft_extended::from_bits(0xBFFD, ~0ull),
      soft_extended::from_bits(0x0000, 1),  // smallest denormal
      soft_extended::from_bits(0x8000, 1),
      soft_extended::from_bits(bias - 64, 1ull << 63),  // 2^-64, half an ulp above 1 before ln 2
      soft_extended::from_bits(0x8000 | (bias - 64), 1ull << 63),
      soft_extended::from_bits(bias - 65, 1ull << 63),
      soft_extended::from_bits(0x8000 | (bias - 65), 1ull << 63),
      soft_extended::from_bits(bias - 63, ~0ull),
      soft_extended::from_bits(0x8000 | (bias - 66), ~0ull),
      soft_extended(1.0 / 3.0),
      soft_extended(-0.25),
  };
  for (const soft_extended f : cases) {
    EXPECT_EQ(hex(exp2_fraction(f)), hex(exp2_reference(f))) << "f = " << hex(f);
  }
  // Both signed zeros must give exactly 1.0.
  EXPECT_EQ(hex(exp2_fraction(soft_extended(0.0))), hex(soft_extended(1.0)));
  EXPECT_EQ(hex(exp2_fraction(soft_extended(-0.0))), hex(soft_extended(1.0)));
}

TEST(SoftExp2Fraction, CorrectlyRoundedOverASeededSample) {
  fraction_source source(11);
  long mismatches = 0;
  // Every mismatch is counted but only the first ten are reported, keeping the output bounded.
  for (long i = 0; i < sweep_length(400'000); ++i) {
    const soft_extended f = source.next();
    const soft_extended got = exp2_fraction(f);
    const soft_extended want = exp2_reference(f);
    if (!same_bits(got, want) && ++mismatches <= 10) {
      ADD_FAILURE() << "f = " << hex(f) << ": got " << hex(got) << ", MPFR " << hex(want);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(SoftExp2Fraction, EveryEvaluationWidthRoundsCorrectly) {
  fraction_source source(13);
  // One source serves all three widths, so each width is checked on its own set of 5,000 draws
  // rather than on the same arguments.
  for (const int limbs : {2, 6, 12}) {
    long undecided = 0;
    for (long i = 0; i < length_when_replayed(5'000); ++i) {
      const soft_extended f = source.next();
      // Skips zeros, including a denormal draw shifted down to nothing.
      if (f.significand() == 0) continue;
      soft_extended r;
      // A false return means that width could not decide the rounding; the test requires every
      // width to decide every sample and to agree with MPFR when it does.
      if (!detail::exp2_fraction_in_limbs(limbs, f, r)) {
        ++undecided;
        continue;
      }
      ASSERT_EQ(hex(r), hex(exp2_reference(f))) << limbs << " limbs, f = " << hex(f);
    }
    EXPECT_EQ(undecided, 0) << limbs << " limbs";
  }
}

TEST(SoftExp2Fraction, WorkingPrecisionUsesTheSameRoutine) {
  fraction_source source(12);
  // Needs no reference values, so it runs a fixed count and the same way in every build.
  for (long i = 0; i < 20'000; ++i) {
    const soft_extended f = source.next();
    // Passes the same encoding to the build's extended type and requires the identical encoding
    // back.
    const extended e = exp2_fraction(extended::from_bits(f.sign_exponent(), f.significand()));
    const soft_extended s = exp2_fraction(f);
    ASSERT_EQ(hex(soft_extended::from_bits(e.sign_exponent(), e.significand())), hex(s));
  }
}

TEST(SoftExp2Fraction, OutsideTheFractionRangeAndSpecialValues) {
  struct row {
    soft_extended f;
    soft_extended expected;
  };
  // Exponent 0x7FFF with the two top significand bits set: a quiet NaN with a payload of 0x42.
  const soft_extended quiet_nan = soft_extended::from_bits(0x7FFF, 0xC000000000000042ull);
  // exp2_fraction still returns 2^f outside [-1/2, 1/2]: 20000 overflows to +inf, -20000 and -inf
  // give +0, and the signalling NaN comes back quieted with its payload.
  const row rows[] = {
      {soft_extended(3.0), soft_extended(8.0)},
      {soft_extended(-2.0), soft_extended(0.25)},
      {soft_extended(20000.0), soft_extended::from_bits(0x7FFF, 1ull << 63)},
      {soft_extended(-20000.0), soft_extended(0.0)},
      {soft_extended::from_bits(0xFFFF, 1ull << 63), soft_extended(0.0)},
      {soft_extended::from_bits(0x7FFF, 1ull << 63), soft_extended::from_bits(0x7FFF, 1ull << 63)},
      {soft_extended::from_bits(0x7FFF, 0x8000000000000042ull), quiet_nan},
      {quiet_nan, quiet_nan},
  };
  for (const row& r : rows)
    EXPECT_EQ(hex(exp2_fraction(r.f)), hex(r.expected)) << hex(r.f);
  // A non-integer argument outside the fraction range is checked against MPFR, since its expected
  // result is not a short exact constant.
  const soft_extended two_and_a_third = soft_extended(2.0) + soft_extended(1.0 / 3.0);
  EXPECT_EQ(hex(exp2_fraction(two_and_a_third)), hex(exp2_reference(two_and_a_third)));
}

// 10^k rounded to the format, moved by up to three ulps.
soft_extended power_of_ten_nearby([[maybe_unused]] int k, std::mt19937_64& random) {
  const soft_extended rounded = from_hex(SURVEY_REFERENCE(hex(power_of_ten_mpfr(k))));
  const std::uint64_t s = rounded.significand();
  const std::uint64_t nudge = random() % 4;
  // The nudge is 0 to 3 ulps either way.
  const std::uint64_t moved = (random() & 1) ? s + nudge : s - nudge;
  // A move that leaves the top bit clear, from 2^63 downwards or by wrapping past 2^64 - 1, would
  // not be a valid normal significand, so the rounded power is returned unchanged.
  return (moved >> 63) != 0 ? soft_extended::from_bits(rounded.sign_exponent(), moved) : rounded;
}

// One draw per statement: argument evaluation order differs between compilers and architectures,
// and the recorded references need the same arguments everywhere.
soft_extended log10_argument(std::mt19937_64& random) {
  switch (random() % 4) {
    case 0: {  // anywhere in the range, denormals included
      // The remainder modulo 0x7FFF is at most 0x7FFE, so the sign bit is never set and the value
      // is finite and positive.
      const auto sign_exponent = static_cast<std::uint16_t>(random() % 0x7FFF);
      const soft_extended x = soft_extended::from_bits(sign_exponent, random() | (1ull << 63));
      if (x.sign_exponent() != 0) return x;
      const std::uint64_t significand = random();
      // Exponent field 0 is replaced by a denormal with a random significand shifted right 0 to 63
      // places.
      return soft_extended::from_bits(0, significand >> (random() % 64));
    }
    case 1: {  // close to 1
      // Exponent fields bias and bias-1 with significands within 4096 ulps of 2^63 or of 2^64
      // cover both sides of 1, and also just above 1/2 and just below 2.
      const auto exponent = static_cast<std::uint16_t>(bias - (random() % 2));
      return soft_extended::from_bits(
          exponent, (random() % 2) ? (1ull << 63) | (random() % 4096) : ~(random() % 4096));
    }
    case 2:  // a few ulps from a power of ten
      // k runs from -4930 to 4930.
      return power_of_ten_nearby(static_cast<int>(random() % 9861) - 4930, random);
    default:
      // Shifting right clears the double's sign bit; the exponent is still random, so infinities
      // and NaNs can come out and are skipped by the caller.
      return soft_extended(std::abs(std::bit_cast<double>(random() >> 1)));
  }
}

TEST(SoftLog10, WithinHalfAnUlpPlusTwoToTheMinus120) {
  std::mt19937_64 random(21);
  long failures = 0;
  for (long i = 0; i < sweep_length(200'000); ++i) {
    const soft_extended x = log10_argument(random);
    // Zeros and non-finite values have exact special results and are covered by SpecialValues.
    if (x.significand() == 0 || !x.is_finite()) continue;
    const soft_extended got = log10_extended(x);
    // Where MPFR is at hand, the result within the bound; elsewhere, the very result that was.
    const std::string accepted =
        SURVEY_REFERENCE(within_log10_bound(x, got) ? hex(got) : "outside the bound");
    // Fails when MPFR put the result outside the bound ("outside the bound" never equals a hex
    // text) or when it differs from the recorded accepted result.
    if (accepted != hex(got) && ++failures <= 10) {
      ADD_FAILURE() << "log10 of " << hex(x) << " = " << hex(got) << ", accepted " << accepted;
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(SoftLog10, ExactPowersOfTenGiveIntegersAndNeighboursFallOnTheirSide) {
  double power = 1.0;
  // Powers of ten up to 10^22 are exact doubles, so power is exact at each step and log10 of it
  // must be exactly the integer k.
  for (int k = 0; k <= 22; ++k, power *= 10.0) {
    SCOPED_TRACE(k);
    const soft_extended exact_k = soft_extended::from_int32(k);
    EXPECT_EQ(hex(log10_extended(soft_extended(power))), hex(exact_k));
    // A double logarithm cannot separate these from k; the working precision must.
    const double below = std::nextafter(power, 0.0);
    // below and above are the doubles next to 10^k; for k = 0 they straddle 1, so the results must
    // be just below and just above zero.
    const double above = std::nextafter(power, 2.0 * power);
    EXPECT_EQ(compare(log10_extended(soft_extended(below)), exact_k), ordering::less);
    EXPECT_EQ(compare(log10_extended(soft_extended(above)), exact_k), ordering::greater);
  }
}

TEST(SoftLog10, SpecialValues) {
  // Infinity is exponent 0x7FFF with only the integer bit set; the default NaN is negative with
  // only the two top significand bits set.
  const soft_extended inf = soft_extended::from_bits(0x7FFF, 1ull << 63);
  const soft_extended default_nan = soft_extended::from_bits(0xFFFF, 0xC000000000000000ull);
  struct row {
    soft_extended x;
    soft_extended expected;
  };
  // Zeros of either sign give -inf, negative arguments and -inf give the default NaN, 1 gives +0
  // and a signalling NaN is quieted with its payload kept.
  const row rows[] = {
      {soft_extended(0.0), -inf},
      {soft_extended(-0.0), -inf},
      {soft_extended(-1.0), default_nan},
      {-inf, default_nan},
      {inf, inf},
      {soft_extended(1.0), soft_extended(0.0)},
      {soft_extended::from_bits(0x7FFF, 0x8000000000000007ull),
       soft_extended::from_bits(0x7FFF, 0xC000000000000007ull)},
  };
  for (const row& r : rows)
    EXPECT_EQ(hex(log10_extended(r.x)), hex(r.expected)) << hex(r.x);
}

// exp_real step by step in the emulation, whatever backend the build chose for extended.
double exp_real_in_software(double x) {
  // The double's biased exponent is bits 52 to 62; 0x7FF marks infinities and NaNs.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto biased = static_cast<unsigned>((bits >> 52) & 0x7FFu);
  if (biased == 0x7FFu) {
    if ((bits & 0x000FFFFFFFFFFFFFull) != 0) {
      // A quiet NaN (top fraction bit set) is returned as it came; a signalling NaN becomes the
      // default NaN of 0/0, converted to double.
      if (bits & 0x0008000000000000ull) return x;
      return (soft_extended(0.0) / soft_extended(0.0)).to_double();
    }
    // exp(-inf) is +0 and exp(+inf) is +inf.
    return (bits >> 63) ? 0.0 : x;
  }
  // Biased 0x40D is 0x3FF + 14, so |x| >= 16384 underflows to +0 or overflows to +inf without
  // computing.
  if (biased >= 0x40Du) return (bits >> 63) ? 0.0 : __builtin_inf();
  // Biased 0x3DF is 0x3FF - 32, so |x| < 2^-31; there the result is 1 + x rounded in the format,
  // then rounded again to double.
  if (biased <= 0x3DFu) return (soft_extended(1.0) + soft_extended(x)).to_double();
  const soft_extended log2e = soft_extended::from_bits(0x3FFF, 0xB8AA3B295C17F0BCull);
  // With r the nearest integer to t = x * log2e, t - r lies in [-1/2, 1/2], the range
  // exp2_fraction is built for; 2^r is applied by exact scaling, and the only rounding to double
  // is the final one. |t| stays below about 24000 here, so r fits an int32.
  const soft_extended t = soft_extended(x) * log2e;
  const soft_extended r = round_to_integer(t);
  return scale_by_power_of_two(exp2_fraction(t - r), truncate_to_int32(r)).to_double();
}

TEST(SoftExpReal, BothBackendsGiveTheSameDoubles) {
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> wide(-760.0, 760.0);
  std::uniform_real_distribution<double> root_range(-40.0, 40.0);
  long mismatches = 0;
  for (long i = 0; i < sweep_length(1'000'000); ++i) {
    double x = 0.0;
    // The four kinds of argument take turns by index.
    switch (i % 4) {
      case 0:
        x = wide(random);
        break;
      case 1: {  // the target function's arguments
        const double v = root_range(random);
        // Odd i alternates between -v^2 (i % 8 == 1) and -0.004 * v^2 (i % 8 == 5).
        x = (i % 8 == 1) ? -v * v : -0.004 * v * v;
        break;
      }
      case 2:
        // Any bit pattern, NaNs, infinities and denormals included.
        x = std::bit_cast<double>(random());
        break;
      default: {  // around the cut-offs for tiny and huge arguments and the double range
        const auto significand = static_cast<double>(random() >> 11);
        // s < 2^53 scaled by 2^(-53-k), k from 0 to 39, gives x < 2^-k, crossing the 2^-31
        // cut-off.
        x = std::ldexp(significand, -53 - static_cast<int>(random() % 40));
        // Half of these become +-745 * (1 + x), just around the edge of the double range.
        if (random() & 1) x = 745.0 * (1.0 + x) * ((random() & 1) ? -1 : 1);
        break;
      }
    }
    const double native = exp_real(x);
    const double soft = exp_real_in_software(x);
    // Compares bit patterns so NaN payloads and the sign of zero must agree too.
    if (std::bit_cast<std::uint64_t>(native) != std::bit_cast<std::uint64_t>(soft) &&
        ++mismatches <= 10) {
      ADD_FAILURE() << std::hexfloat << "exp_real(" << x << "): " << native << " vs " << soft;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace textio
