// decimal_real.cpp — decimal to double by exact integer arithmetic: the number is the ratio of two
// integers times a power of two, and 53 bits of their quotient with its remainder give the double.
#include "map/decimal_real.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

namespace survey_map {

namespace {

constexpr int SIGNIFICAND_BITS = DBL_MANT_DIG;                    // 53
constexpr int LOWEST_BIT_EXPONENT = DBL_MIN_EXP - DBL_MANT_DIG;   // -1074, the smallest subnormal
constexpr int HIGHEST_BIT_EXPONENT = DBL_MAX_EXP - DBL_MANT_DIG;  // 971, DBL_MAX's lowest bit
constexpr std::uint64_t FULL_SIGNIFICAND = std::uint64_t{1} << SIGNIFICAND_BITS;

// A natural number of any size in 32-bit limbs, least significant first, with no zero limb on top.
// Limbs of 32 bits keep every product within 64 bits on every target, 32-bit ones included.
class natural {
 public:
  // this × factor + addend, for a factor of at least 1.
  void multiply_add(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t wide = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(wide);
      carry = wide >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void multiply_by_power_of_5(int power) {
    constexpr std::uint32_t FIVE_TO_13 = 1220703125;  // the largest power of 5 in 32 bits
    for (; power >= 13; power -= 13)
      multiply_add(FIVE_TO_13, 0);
    std::uint32_t rest = 1;
    for (; power > 0; --power)
      rest *= 5;
    multiply_add(rest, 0);
  }

  natural shifted_left(int bits) const {
    natural out;
    out.limbs_.assign(static_cast<std::size_t>(bits / 32), 0);
    const int within = bits % 32;
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : limbs_) {
      out.limbs_.push_back(limb << within | carry);
      carry = within == 0 ? 0 : limb >> (32 - within);
    }
    if (carry != 0) out.limbs_.push_back(carry);
    if (limbs_.empty()) out.limbs_.clear();
    return out;
  }

  // this − smaller, for smaller ≤ this.
  void subtract(const natural& smaller) {
    std::uint64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      const std::uint64_t take = (i < smaller.limbs_.size() ? smaller.limbs_[i] : 0) + borrow;
      borrow = take > limbs_[i] ? 1 : 0;
      limbs_[i] = static_cast<std::uint32_t>(limbs_[i] - take);
    }
    while (!limbs_.empty() && limbs_.back() == 0)
      limbs_.pop_back();
  }

  int bit_length() const {
    if (limbs_.empty()) return 0;
    int bits = 32 * static_cast<int>(limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1)
      ++bits;
    return bits;
  }

  friend int compare(const natural& a, const natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  std::vector<std::uint32_t> limbs_;
};

// floor(numerator / denominator) for a quotient below 2^56, one bit at a time; the numerator is
// left holding the remainder.
std::uint64_t divide(natural& numerator, const natural& denominator) {
  std::uint64_t quotient = 0;
  for (int bit = 55; bit >= 0; --bit) {
    const natural part = denominator.shifted_left(bit);
    if (compare(numerator, part) >= 0) {
      numerator.subtract(part);
      quotient |= std::uint64_t{1} << bit;
    }
  }
  return quotient;
}

// The magnitude as significand × 2^binary_exponent, rounded to the significand's 53 bits, or to
// fewer bits below the normal range. value = numerator / denominator × 2^scale.
double nearest(const natural& numerator, const natural& denominator, int scale) {
  // The quotient at this exponent lies in [2^52, 2^54): at most one bit too many.
  int binary_exponent =
      scale + numerator.bit_length() - denominator.bit_length() - SIGNIFICAND_BITS;
  if (binary_exponent < LOWEST_BIT_EXPONENT) binary_exponent = LOWEST_BIT_EXPONENT;
  for (;; ++binary_exponent) {
    const int shift = scale - binary_exponent;
    natural remainder = shift >= 0 ? numerator.shifted_left(shift) : numerator;
    const natural divisor = shift >= 0 ? denominator : denominator.shifted_left(-shift);
    std::uint64_t significand = divide(remainder, divisor);
    if (significand >= FULL_SIGNIFICAND) continue;
    const int half = compare(remainder.shifted_left(1), divisor);
    if (half > 0 || (half == 0 && (significand & 1) != 0)) ++significand;
    if (significand == FULL_SIGNIFICAND) {
      significand >>= 1;
      ++binary_exponent;
    }
    if (binary_exponent > HIGHEST_BIT_EXPONENT) return DBL_MAX;
    // Exact: the significand has at most 53 bits and the exponent is in range.
    return std::ldexp(static_cast<double>(significand), binary_exponent);
  }
}

}  // namespace

double nearest_double(bool negative, std::string_view digits, int exponent) {
  while (!digits.empty() && digits.front() == '0')
    digits.remove_prefix(1);
  double magnitude = 0.0;
  // The number lies in [10^(top-1), 10^top): from 10^309 on it is beyond the largest double, below
  // 10^-324 under half the smallest subnormal. Both bounds keep the integers small.
  constexpr long long ZERO_BELOW = -324;
  const long long top = static_cast<long long>(exponent) + static_cast<long long>(digits.size());
  if (digits.empty() || top <= ZERO_BELOW) {
    magnitude = 0.0;
  } else if (top - 1 > DBL_MAX_10_EXP) {
    magnitude = DBL_MAX;
  } else {
    natural numerator, denominator;
    denominator.multiply_add(1, 1);
    for (const char digit : digits)
      numerator.multiply_add(10, static_cast<std::uint32_t>(digit - '0'));
    // 10^e = 5^e × 2^e: the power of two goes to the binary exponent.
    if (exponent >= 0) {
      numerator.multiply_by_power_of_5(exponent);
    } else {
      denominator.multiply_by_power_of_5(-exponent);
    }
    magnitude = nearest(numerator, denominator, exponent);
  }
  return negative ? -magnitude : magnitude;
}

}  // namespace survey_map
