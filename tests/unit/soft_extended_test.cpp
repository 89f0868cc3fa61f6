// The integer emulation of the extended format against the x87 unit, bit for bit, over seeded
// random operands weighted toward the edges of the format.
#include "textio/arithmetic/soft_extended.h"
#include "reference_tape.h"
#include "support/soft_x87_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "textio/arithmetic/extended.h"

namespace textio {
namespace {

// The raw 80-bit encoding; the defaulted == compares both fields, so NaN payloads and zero signs
// count.
struct bits80 {
  std::uint16_t sign_exponent;
  std::uint64_t significand;
  bool operator==(const bits80&) const = default;
};

bits80 bits_of(soft_extended v) {
  return {v.sign_exponent(), v.significand()};
}

std::string hex(bits80 b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", b.sign_exponent,
                static_cast<unsigned long long>(b.significand));
  return text;
}

std::string hex(soft_extended v) {
  return hex(bits_of(v));
}

// Operands: every class of encoding, with most of the weight where rounding and special cases
// live. Each draw is a statement of its own: the order in which a compiler evaluates the arguments
// of a call differs between architectures, and the recorded references need the same operands on
// all of them.
class operand_source {
 public:
  // with_unsupported false narrows value() to cases 0 to 11, leaving out the raw encodings of the
  // last case.
  explicit operand_source(std::uint64_t seed, bool with_unsupported = true)
      : random_(seed), with_unsupported_(with_unsupported) {}

  std::uint64_t bits() { return random_(); }
  // n must be positive.
  int below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool coin() { return (random_() & 1) != 0; }

  soft_extended value() {
    // The sign is drawn even for the cases that ignore it, so every case consumes the same first
    // draw.
    const std::uint16_t sign = coin() ? 0x8000u : 0u;
    switch (below(with_unsupported_ ? 13 : 12)) {
      case 0:
        // Any double, infinities, NaNs and denormals included.
        return soft_extended(std::bit_cast<double>(bits()));
      case 1:
        return soft_extended(nice_double());
      case 2:
        return make_then_significand(sign, exponent_anywhere());
      case 3: {  // denormals, some with a pseudo-denormal integer bit
        // Shifting 0 to 63 places gives denormal significands; the integer bit is cleared seven
        // times in eight, and is left set only when the shift was 0, producing a pseudo-denormal.
        const std::uint64_t shifted = significand() >> below(64);
        return make(sign, 0, shifted & (below(8) == 0 ? ~0ull : ~(1ull << 63)));
      }
      case 4:
        // The four smallest normal exponents.
        return make_then_significand(sign, 1 + below(4));
      case 5:
        // The four largest finite exponents, 0x7FFB to 0x7FFE.
        return make_then_significand(sign, 0x7FFE - below(4));
      case 6:
        return special(sign);
      case 7: {  // short significands: products and sums land exactly on ties
        const int exponent = exponent_near_one();
        // Between 1 and 40 leading significand bits, near 1, so sums and products of two such
        // values are often exact or exactly halfway.
        return make(sign, exponent, short_significand());
      }
      case 8:
        return make_then_significand(sign, exponent_near_one());
      case 9:
        // Powers of two at any normal exponent.
        return make(sign, exponent_anywhere(), 1ull << 63);
      case 10: {
        const int exponent = exponent_near_one();
        // All ones with at most the two lowest bits cleared: values just below the next power of
        // two, where rounding carries into the exponent.
        return make(sign, exponent, ~0ull << below(3));
      }
      case 11:
        return soft_extended::from_int32(static_cast<std::int32_t>(bits() >> below(64)));
      default: {  // anything, including encodings the unit does not support
        const auto sign_exponent = static_cast<std::uint16_t>(bits());
        // exponent 0 leaves the whole sign/exponent field random, so unnormals (nonzero exponent,
        // integer bit clear), pseudo-infinities and pseudo-NaNs appear.
        return make(sign_exponent, 0, bits());
      }
    }
  }

  // A second operand, often close to the first in exponent or value.
  soft_extended partner(soft_extended a) {
    const int e = a.sign_exponent() & 0x7FFF;
    const std::uint16_t sign = coin() ? 0x8000u : 0u;
    // Two cases in five build a related operand; the other three draw an unrelated one.
    switch (below(5)) {
      case 0: {
        const int offset = below(140) - 70;
        // The offset of +-70 exceeds the 64-bit significand, so both overlapping and fully
        // shifted-out alignments occur; the clamp keeps the field finite.
        const int partner_exponent = std::clamp(e + offset, 0, 0x7FFE);
        const std::uint64_t s =
            coin() ? short_significand() : significand() | (partner_exponent ? 1ull << 63 : 0);
        return make(sign, partner_exponent, s);
      }
      case 1: {
        const std::uint64_t nudge = static_cast<std::uint64_t>(below(5));
        // Same exponent, significand 0 to 4 ulps away and a fresh sign; the subtraction can clear
        // the integer bit and the addition can wrap, both giving unusual encodings.
        return make(sign, e, coin() ? a.significand() + nudge : a.significand() - nudge);
      }
      default:
        return value();
    }
  }

 private:
  static soft_extended make(std::uint16_t sign_exponent, int exponent, std::uint64_t s) {
    // The exponent is ORed into the field, so callers pass only a sign, or a whole field with
    // exponent 0.
    return soft_extended::from_bits(static_cast<std::uint16_t>(sign_exponent | exponent), s);
  }
  soft_extended make_then_significand(std::uint16_t sign, int exponent) {
    return make(sign, exponent, significand());
  }
  std::uint64_t significand() { return bits() | (1ull << 63); }
  std::uint64_t short_significand() {
    const std::uint64_t s = significand();
    // Clears the lowest 24 to 63 bits, keeping 40 down to 1 leading bits, the integer bit always
    // among them.
    return s & (~0ull << (24 + below(40)));
  }
  // Normal exponents only, 1 to 0x7FFE.
  int exponent_anywhere() { return 1 + below(0x7FFE); }
  // Exponent fields from bias-80 to bias+79, values between about 2^-80 and 2^80.
  int exponent_near_one() { return 16383 + below(160) - 80; }
  double nice_double() {
    const double values[] = {0.5,     1.0,      3.0,      0.1,
                             1.0e300, 1.0e-300, 4.9e-324, 2.2250738585072014e-308};
    const double value = values[below(8)];
    return value * (coin() ? 1 : -1);
  }
  soft_extended special(std::uint16_t sign) {
    switch (below(5)) {
      case 0:
        return make(sign, 0, 0);
      case 1:
        return make(sign, 0x7FFF, 1ull << 63);
      case 2:  // quiet NaN
        // Both top bits set and random bits below: quiet NaNs.
        return make(sign, 0x7FFF, (3ull << 62) | (bits() >> below(64)));
      case 3:  // signalling NaN
        // Shifting right by at least 2 clears bit 62, and OR 1 keeps the payload nonzero, so this
        // is a signalling NaN and never infinity.
        return make(sign, 0x7FFF, (1ull << 63) | ((bits() >> 2 >> below(62)) | 1));
      default:
        // Always the negative default NaN, whatever sign was drawn.
        return make(0x8000, 0x7FFF, 0xC000000000000000ull);
    }
  }

  std::mt19937_64 random_;
  bool with_unsupported_;
};

// Collects mismatches, reporting the first few in full.
class mismatch_log {
 public:
  // `describe` builds the report only for a mismatch.
  template <typename Describe>
  void check(bool same, Describe describe) {
    // describe runs only on a mismatch and only for the first ten.
    if (same) return;
    if (++count_ <= 10) ADD_FAILURE() << describe();
  }
  long count() const { return count_; }

 private:
  long count_ = 0;
};

TEST(SoftExtendedRules, DefaultNanAndNanPropagation) {
  const soft_extended default_nan = soft_extended::from_bits(0xFFFF, 0xC000000000000000ull);
  const soft_extended quiet = soft_extended::from_bits(0x7FFF, 0xC000000000000123ull);
  const soft_extended quiet_larger = soft_extended::from_bits(0xFFFF, 0xD000000000000000ull);
  const soft_extended signalling = soft_extended::from_bits(0x7FFF, 0x8000000000000456ull);
  const soft_extended unnormal = soft_extended::from_bits(0x3FFF, 0x4000000000000000ull);
  const soft_extended one(1.0);
  const soft_extended inf = soft_extended::from_bits(0x7FFF, 0x8000000000000000ull);
  struct row {
    const char* name;
    soft_extended result;
    bits80 expected;
  };
  // All results are computed when the array is built; each row names the rule its expected
  // encoding encodes.
  const row rows[] = {
      {"0/0", soft_extended(0.0) / soft_extended(0.0), bits_of(default_nan)},
      {"inf-inf", inf - inf, bits_of(default_nan)},
      {"0*inf", soft_extended(-0.0) * inf, bits_of(default_nan)},
      {"inf/inf", inf / -inf, bits_of(default_nan)},
      {"quiet+1", quiet + one, bits_of(quiet)},
      {"1*quiet", one * quiet, bits_of(quiet)},
      {"signalling is quieted", one - signalling, {0x7FFF, 0xC000000000000456ull}},
      {"larger significand wins", quiet / quiet_larger, bits_of(quiet_larger)},
      {"larger significand wins, either order", quiet_larger + quiet, bits_of(quiet_larger)},
      {"quiet beats signalling", signalling * quiet, bits_of(quiet)},
      {"of equal significands the positive wins", -quiet + quiet, bits_of(quiet)},
      {"of equal significands the positive wins, either order", quiet * -quiet, bits_of(quiet)},
      {"unnormal operand is invalid", unnormal + one, bits_of(default_nan)},
      {"negation keeps the payload", -default_nan, {0x7FFF, 0xC000000000000000ull}},
      {"abs keeps the payload", abs(quiet_larger), {0x7FFF, 0xD000000000000000ull}},
  };
  for (const row& r : rows)
    EXPECT_EQ(hex(r.result), hex(r.expected)) << r.name;
}

TEST(SoftExtendedRules, RoundingTiesDenormalsAndOverflow) {
  const soft_extended one(1.0);
  // The ulp of 1 is 2^-63, so 2^-64 is exactly half of it.
  const soft_extended half_ulp = scale_by_power_of_two(one, -64);
  const soft_extended smallest_denormal = soft_extended::from_bits(0, 1);
  const soft_extended largest = soft_extended::from_bits(0x7FFE, ~0ull);
  const soft_extended pseudo_denormal = soft_extended::from_bits(0x0000, 0x8000000000000001ull);
  struct row {
    const char* name;
    soft_extended result;
    bits80 expected;
  };
  // 1 + 2^-63 has an odd last bit, so adding another half ulp rounds up to 1 + 2^-62, significand
  // ending in 2; half the smallest denormal is a tie between 0 and 1 units and goes to even 0, and
  // 1.5 units ties to 2. A pseudo-denormal and exponent 1 with the same significand have the same
  // value.
  const row rows[] = {
      {"tie to even stays", one + half_ulp, {0x3FFF, 0x8000000000000000ull}},
      {"tie to even rounds up",
       (one + half_ulp * soft_extended(2.0)) + half_ulp,
       {0x3FFF, 0x8000000000000002ull}},
      {"exact cancellation is +0", soft_extended(-3.0) + soft_extended(3.0), {0x0000, 0}},
      {"-0 + -0", soft_extended(-0.0) + soft_extended(-0.0), {0x8000, 0}},
      {"half the smallest denormal ties to 0", smallest_denormal / soft_extended(2.0), {0, 0}},
      {"three halves of it round to 2", smallest_denormal * soft_extended(1.5), {0, 2}},
      {"overflow to infinity", largest * soft_extended(2.0), {0x7FFF, 0x8000000000000000ull}},
      {"division by zero",
       soft_extended(-1.0) / soft_extended(0.0),
       {0xFFFF, 0x8000000000000000ull}},
      {"pseudo-denormal becomes canonical",
       pseudo_denormal + soft_extended(0.0),
       {0x0001, 0x8000000000000001ull}},
  };
  for (const row& r : rows)
    EXPECT_EQ(hex(r.result), hex(r.expected)) << r.name;
}

TEST(SoftExtendedRules, ConversionsToDouble) {
  struct row {
    soft_extended value;
    std::uint64_t expected_bits;
  };
  // Rounding to double drops the low 11 significand bits, so 0x400 is exactly half a double ulp:
  // ...400 ties to even, ...C00 has an odd kept bit and rounds up. Field 0x43FE with all ones
  // rounds to 2^1024, infinity. 0x3BCC is 2^-1075, half the smallest denormal double, tying to 0,
  // and one bit more rounds up to it. 0xBC00 with all ones is just below -2^-1022 and rounds to
  // that normal.
  const row rows[] = {
      {soft_extended::from_bits(0x3FFF, 0x8000000000000400ull),
       0x3FF0000000000000ull},  // tie, even
      {soft_extended::from_bits(0x3FFF, 0x8000000000000C00ull), 0x3FF0000000000002ull},  // tie, up
      {soft_extended::from_bits(0x3FFF, 0x8000000000000401ull), 0x3FF0000000000001ull},
      {soft_extended::from_bits(0x43FE, 0xFFFFFFFFFFFFFC00ull), 0x7FF0000000000000ull},  // to inf
      {soft_extended::from_bits(0x3BCC, 0x8000000000000000ull), 0x0000000000000000ull},  // 2^-1075
      {soft_extended::from_bits(0x3BCC, 0x8000000000000001ull), 0x0000000000000001ull},
      {soft_extended::from_bits(0xBC00, 0xFFFFFFFFFFFFFFFFull),
       0x8010000000000000ull},  // to normal
      {soft_extended::from_bits(0xFFFF, 0x8000000000000001ull), 0xFFF8000000000000ull},  // quieted
  };
  for (const row& r : rows) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(r.value.to_double()), r.expected_bits) << hex(r.value);
  }
}

// Against the x87 unit: computed on it where it is, replayed from a recording made on it
// elsewhere.
#if SURVEY_TEST_HAVE_X87 || SURVEY_TEST_REPLAY_REFERENCES

#if SURVEY_TEST_HAVE_X87
// The unit's own results. A build that replays its references (32-bit x86, which has the unit but
// not MPFR) compiles them without calling them.
using testing_support::native;

// Takes the x87 layout in memory: 8 significand bytes, then the 2-byte sign and exponent field.
bits80 bits_of(long double v) {
  bits80 b{};
  std::memcpy(&b.significand, &v, 8);
  std::memcpy(&b.sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
  return b;
}

// A NaN makes all three comparisons false, which is the unordered case.
[[maybe_unused]] ordering native_compare(long double a, long double b) {
  if (a < b) return ordering::less;
  if (a > b) return ordering::greater;
  if (a == b) return ordering::equal;
  return ordering::unordered;
}

[[maybe_unused]] long double native_round_to_integer(long double v) {
  // frndint rounds the top of the stack to an integer in the unit's current rounding mode.
  asm("frndint" : "+t"(v));
  return v;
}

[[maybe_unused]] long double native_scale(long double v, int n) {
  long double power = n;
  long double r;
  // fscale multiplies st(0) by 2 to the integer part of st(1); n converts to long double exactly.
  asm("fscale" : "=t"(r) : "0"(v), "u"(power));
  return r;
}

[[maybe_unused]] std::int32_t native_truncate(long double v) {
  // NaNs, infinities and values whose truncation falls outside [-2^31, 2^31) all give INT32_MIN,
  // the x87's invalid-conversion integer.
  if (v != v || (bits_of(v).sign_exponent & 0x7FFF) == 0x7FFF) return INT32_MIN;
  const long double t = __builtin_truncl(v);
  if (!(t >= -2147483648.0L && t < 2147483648.0L)) return INT32_MIN;
  return static_cast<std::int32_t>(t);
}

[[maybe_unused]] long double native_arithmetic(char op, long double x, long double y) {
  switch (op) {
    case '+':
      return x + y;
    case '-':
      return x - y;
    case '*':
      return x * y;
    default:
      // Every character other than '+', '-' and '*' means division, matching soft_arithmetic.
      return x / y;
  }
}

[[maybe_unused]] std::string hex(long double v) {
  return hex(bits_of(v));
}
#endif  // SURVEY_TEST_HAVE_X87

using testing_support::bits_text;
using testing_support::sweep_length;

std::string hex(extended v) {
  return hex(bits80{v.sign_exponent(), v.significand()});
}

const char* ordering_text(ordering o) {
  switch (o) {
    case ordering::less:
      return "less";
    case ordering::greater:
      return "greater";
    case ordering::equal:
      return "equal";
    default:
      return "unordered";
  }
}

soft_extended soft_arithmetic(char op, soft_extended a, soft_extended b) {
  switch (op) {
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '*':
      return a * b;
    default:
      return a / b;
  }
}

std::string pair_text(const char* op, soft_extended a, soft_extended b) {
  return hex(a) + " " + op + " " + hex(b);
}

// For each pair every operator in ops is checked, with the unit's result passed to
// SURVEY_REFERENCE as text and the emulation's formatted the same way.
void sweep_arithmetic(const char* ops, std::uint64_t seed, long pairs) {
  operand_source source(seed);
  mismatch_log log;
  for (long i = 0; i < sweep_length(pairs); ++i) {
    const soft_extended a = source.value();
    const soft_extended b = source.partner(a);
    for (const char* op = ops; *op != 0; ++op) {
      const std::string unit = SURVEY_REFERENCE(hex(native_arithmetic(*op, native(a), native(b))));
      const std::string soft = hex(soft_arithmetic(*op, a, b));
      // A one-character string naming the operator, for the report.
      const char text[2] = {*op, 0};
      log.check(soft == unit,
                [&] { return pair_text(text, a, b) + ": unit " + unit + ", soft " + soft; });
    }
  }
  EXPECT_EQ(log.count(), 0);
}

TEST(SoftExtendedAgainstUnit, AdditionAndSubtraction) {
  sweep_arithmetic("+-", 1, 3'000'000);
}
TEST(SoftExtendedAgainstUnit, Multiplication) {
  sweep_arithmetic("*", 2, 2'500'000);
}
TEST(SoftExtendedAgainstUnit, Division) {
  sweep_arithmetic("/", 3, 2'500'000);
}

TEST(SoftExtendedAgainstUnit, Comparison) {
  operand_source source(4);
  mismatch_log log;
  for (long i = 0; i < sweep_length(1'500'000); ++i) {
    const soft_extended a = source.value();
    // Half the time a is compared with itself, covering equality and a NaN unordered with itself.
    const soft_extended b = source.coin() ? source.partner(a) : a;
    const std::string unit = SURVEY_REFERENCE(ordering_text(native_compare(native(a), native(b))));
    log.check(ordering_text(compare(a, b)) == unit, [&] { return pair_text("<=>", a, b); });
  }
  EXPECT_EQ(log.count(), 0);
}

// Negation, absolute value, NaN test, rounding to double, to an integer and truncation, as one
// text: the unit's and the emulation's must be the same.
template <typename Number>
std::string conversions_text(Number negated, Number absolute, bool nan, double rounded,
                             Number integral, std::int32_t truncated) {
  // The same template formats the unit's long double results and the emulation's, so one string
  // comparison checks all six conversions.
  return hex(negated) + " " + hex(absolute) + (nan ? " nan " : " number ") + bits_text(rounded) +
         " " + hex(integral) + " " + std::to_string(truncated);
}

TEST(SoftExtendedAgainstUnit, ConversionsSignAndInteger) {
  operand_source source(5);
  mismatch_log log;
  for (long i = 0; i < sweep_length(1'000'000); ++i) {
    const soft_extended a = source.value();
    const std::string unit = SURVEY_REFERENCE(
        conversions_text(-native(a), __builtin_fabsl(native(a)), native(a) != native(a),
                         static_cast<double>(native(a)), native_round_to_integer(native(a)),
                         native_truncate(native(a))));
    const std::string soft = conversions_text(-a, abs(a), a.is_nan(), a.to_double(),
                                              round_to_integer(a), truncate_to_int32(a));
    log.check(soft == unit, [&] { return hex(a) + ": unit " + unit + ", soft " + soft; });
    // Drawn in a statement of its own, outside the reference, so recording and replaying builds
    // consume the same draws.
    const double d = std::bit_cast<double>(source.bits());
    const std::string unit_from_double = SURVEY_REFERENCE(hex(static_cast<long double>(d)));
    log.check(hex(soft_extended(d)) == unit_from_double,
              [&] { return "from double " + hex(soft_extended(d)); });
    // Shifting 0 to 63 places gives int32 values of every magnitude, including 0 and both signs.
    const auto i32 = static_cast<std::int32_t>(source.bits() >> source.below(64));
    const std::string unit_from_int32 = SURVEY_REFERENCE(hex(static_cast<long double>(i32)));
    log.check(hex(soft_extended::from_int32(i32)) == unit_from_int32,
              [&] { return "from int32 " + std::to_string(i32); });
  }
  EXPECT_EQ(log.count(), 0);
}

TEST(SoftExtendedAgainstUnit, ScaleByPowerOfTwo) {
  operand_source source(6);
  mismatch_log log;
  for (long i = 0; i < sweep_length(1'000'000); ++i) {
    const soft_extended a = source.value();
    // Half the scales are small; the rest reach +-35000, past both overflow and underflow from any
    // finite exponent.
    const int n = source.coin() ? source.below(200) - 100 : source.below(70000) - 35000;
    const std::string unit = SURVEY_REFERENCE(hex(native_scale(native(a), n)));
    log.check(hex(scale_by_power_of_two(a, n)) == unit,
              [&] { return hex(a) + " scaled by 2^" + std::to_string(n); });
  }
  EXPECT_EQ(log.count(), 0);
}

// Every operation of the working-precision type on one pair, as one text.
template <typename Number>
std::string operations_text(Number x, Number y, Number scaled, ordering order, bool nan,
                            double rounded, std::int32_t truncated) {
  // Folds every operation on the pair into one text, so any difference shows the whole row.
  return hex(x + y) + " " + hex(x - y) + " " + hex(x * y) + " " + hex(x / y) + " " + hex(-x) + " " +
         ordering_text(order) + (nan ? " nan " : " number ") + bits_text(rounded) + " " +
         std::to_string(truncated) + " " + hex(scaled);
}

// The working-precision type, whichever backend the build chose, against the unit.
TEST(SoftExtendedAgainstUnit, BuildBackendOfTheWorkingPrecision) {
  // Unsupported raw encodings are left out for the working-precision comparison.
  operand_source source(7, false);
  mismatch_log log;
  auto as_extended = [](soft_extended v) {
    return extended::from_bits(v.sign_exponent(), v.significand());
  };
  for (long i = 0; i < sweep_length(300'000); ++i) {
    const soft_extended a = source.value();
    const soft_extended b = source.partner(a);
    const extended x = as_extended(a);
    const extended y = as_extended(b);
    // The scale spans +-20000, enough to overflow or underflow most operands.
    const int n = source.below(40000) - 20000;
    const std::string unit = SURVEY_REFERENCE(
        operations_text(native(a), native(b), native_scale(native(a), n),
                        native_compare(native(a), native(b)), native(a) != native(a),
                        static_cast<double>(native(a)), native_truncate(native(a))) +
        " " + hex(__builtin_fabsl(native(a))) + " " + hex(native_round_to_integer(native(a))));
    const std::string built = operations_text(x, y, scale_by_power_of_two(x, n), compare(x, y),
                                              x.is_nan(), x.to_double(), truncate_to_int32(x)) +
                              " " + hex(abs(x)) + " " + hex(round_to_integer(x));
    log.check(built == unit, [&] {
      return pair_text("?", a, b) + " n=" + std::to_string(n) + ": unit " + unit + ", built " +
             built;
    });
  }
  EXPECT_EQ(log.count(), 0);
}

#endif  // SURVEY_TEST_HAVE_X87 || SURVEY_TEST_REPLAY_REFERENCES

}  // namespace
}  // namespace textio
