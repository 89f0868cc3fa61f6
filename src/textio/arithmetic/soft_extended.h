// soft_extended.h — the 80-bit extended format computed in integer arithmetic, so that every
// host produces the digits of the x87 unit.
#pragma once

#include <bit>
#include <cstdint>

namespace textio {

enum class ordering { less, equal, greater, unordered };

// A value in the x87 extended layout: a 64-bit significand with an explicit integer bit and a
// 16-bit sign-and-exponent word (bias 16383). Every operation rounds to nearest, ties to even,
// with masked exceptions, and treats NaNs, infinities, denormals and the encodings the unit
// rejects exactly as the x87 does, so results match it bit for bit:
// - a NaN operand is returned quieted; of two NaNs the one with the larger significand wins;
// - an invalid operation, or an operand the unit does not support (an unnormal, a pseudo-NaN
//   or pseudo-infinity), gives the default NaN: sign set, significand C000000000000000;
// - pseudo-denormals are read as denormals with the exponent of the smallest normal; results are
//   always canonical encodings.
class soft_extended {
 public:
  constexpr soft_extended() = default;
  constexpr explicit soft_extended(double d);  // exact; a signalling NaN is quieted
  static constexpr soft_extended from_int32(std::int32_t i);
  static constexpr soft_extended from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
    soft_extended v;
    v.significand_ = significand;
    v.sign_exponent_ = sign_exponent;
    return v;
  }

  double to_double() const;  // one rounding, nearest even
  constexpr std::uint16_t sign_exponent() const { return sign_exponent_; }
  constexpr std::uint64_t significand() const { return significand_; }

  // True for a NaN and for every encoding the unit does not support: both compare unordered.
  bool is_nan() const;
  bool is_finite() const { return (sign_exponent_ & 0x7FFFu) != 0x7FFFu; }
  bool sign_bit() const { return (sign_exponent_ & 0x8000u) != 0; }

  soft_extended operator-() const { return from_bits(sign_exponent_ ^ 0x8000u, significand_); }
  friend soft_extended abs(soft_extended a) {
    return from_bits(a.sign_exponent_ & 0x7FFFu, a.significand_);
  }

  friend soft_extended operator+(soft_extended a, soft_extended b);
  friend soft_extended operator-(soft_extended a, soft_extended b);
  friend soft_extended operator*(soft_extended a, soft_extended b);
  friend soft_extended operator/(soft_extended a, soft_extended b);

 private:
  static constexpr std::uint64_t integer_bit = 1ull << 63;
  static constexpr std::uint64_t quiet_bit = 1ull << 62;
  static constexpr int bias = 16383;

  static constexpr soft_extended from_magnitude(bool negative, std::uint64_t magnitude);

  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

ordering compare(soft_extended a, soft_extended b);

// Fraction dropped toward zero; NaN, infinities and results outside the 32-bit range give
// -2147483648.
std::int32_t truncate_to_int32(soft_extended v);

// Nearest integer, ties to even.
soft_extended round_to_integer(soft_extended v);

// v * 2^n with a single rounding (only a denormal result can be inexact).
soft_extended scale_by_power_of_two(soft_extended v, int n);

// Decimal logarithm: the exact value rounded to nearest whenever it lies more than 2^-120 away
// from a rounding boundary; otherwise one of the two neighbours. The absolute error is below
// half an ulp of the result plus 2^-120, so the side of an integer the logarithm lies on is
// right unless it is that close to the integer.
soft_extended log10_extended(soft_extended v);

// 2^f correctly rounded for f in [-0.5, 0.5]. Other arguments are split into an integer and
// such a fraction first; NaNs propagate.
soft_extended exp2_fraction(soft_extended f);

namespace detail {
// One evaluation of 2^f, 0 < |f| <= 1/2, in fixed point of 2, 6 or 12 limbs of 64 bits; false
// when that width cannot decide the rounding. exp2_fraction widens until one decides.
bool exp2_fraction_in_limbs(int limbs, soft_extended f, soft_extended& result);
}  // namespace detail

constexpr soft_extended soft_extended::from_magnitude(bool negative, std::uint64_t magnitude) {
  const std::uint16_t sign = negative ? 0x8000u : 0u;
  if (magnitude == 0) return from_bits(sign, 0);
  const int shift = std::countl_zero(magnitude);
  return from_bits(static_cast<std::uint16_t>(sign | (bias + 63 - shift)), magnitude << shift);
}

constexpr soft_extended soft_extended::from_int32(std::int32_t i) {
  const bool negative = i < 0;
  const std::uint64_t magnitude =
      negative ? 0ull - static_cast<std::uint64_t>(static_cast<std::int64_t>(i))
               : static_cast<std::uint64_t>(i);
  return from_magnitude(negative, magnitude);
}

constexpr soft_extended::soft_extended(double d) {
  const auto bits = std::bit_cast<std::uint64_t>(d);
  const auto sign = static_cast<std::uint16_t>((bits >> 63) << 15);
  const auto exponent = static_cast<int>((bits >> 52) & 0x7FFu);
  const std::uint64_t fraction = bits & ((1ull << 52) - 1);
  if (exponent == 0x7FF) {
    // Loading a signalling NaN quiets it; infinity keeps an empty fraction.
    significand_ = integer_bit | (fraction << 11) | (fraction != 0 ? quiet_bit : 0);
    sign_exponent_ = sign | 0x7FFFu;
  } else if (exponent == 0) {
    if (fraction == 0) {
      sign_exponent_ = sign;
      return;
    }
    // A double denormal is a normal extended value: fraction * 2^-1074.
    const int shift = std::countl_zero(fraction);
    significand_ = fraction << shift;
    sign_exponent_ = static_cast<std::uint16_t>(sign | (bias + 63 - 1074 - shift));
  } else {
    significand_ = integer_bit | (fraction << 11);
    sign_exponent_ = static_cast<std::uint16_t>(sign | (exponent - 1023 + bias));
  }
}

}  // namespace textio
