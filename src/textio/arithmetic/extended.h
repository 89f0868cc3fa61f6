// extended.h — the working-precision real (64-bit significand, 15-bit exponent, nearest-even)
// and the arithmetic environment built on it: comparisons with their NaN outcomes, truncation to
// a 32-bit integer, powers of ten and the exponential.
#pragma once

#include <cfloat>
#include <cstdint>

#include "textio/arithmetic/soft_extended.h"

// The x87 unit itself where long double is its 80-bit format; the integer emulation everywhere
// else, or on request, so that every host computes the same digits.
#if !defined(SURVEY_SOFT_EXTENDED) && (defined(__x86_64__) || defined(__i386__)) && \
    LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define TEXTIO_EXTENDED_X87 1
#else
#define TEXTIO_EXTENDED_X87 0
#endif

namespace textio {

// Every real expression of the program is evaluated in this type and rounded to double only where
// a value is assigned, written, or passed to or returned from exp_real. The class keeps the
// compiler from choosing a precision: there is no implicit conversion back to double.
class extended {
#if TEXTIO_EXTENDED_X87
  using representation = long double;
#else
  using representation = soft_extended;
#endif

 public:
  constexpr extended() : v_(0.0) {}
  constexpr extended(double d) : v_(d) {}  // exact: every double is an extended value

  static constexpr extended from_int32(std::int32_t i) {
#if TEXTIO_EXTENDED_X87
    return extended(raw_tag{}, i);
#else
    return extended(raw_tag{}, soft_extended::from_int32(i));
#endif
  }
  static extended from_bits(std::uint16_t sign_exponent, std::uint64_t significand);

  double to_double() const;  // one rounding, nearest even
  std::uint16_t sign_exponent() const;
  std::uint64_t significand() const;

  bool is_nan() const;
  bool is_finite() const {
    return (sign_exponent() & 0x7FFFu) != 0x7FFFu;
  }
  bool sign_bit() const {
    return (sign_exponent() & 0x8000u) != 0;
  }

  // Negation and absolute value act on the sign bit alone, NaNs included. On the x87 the negation
  // is an explicit fchs: left to itself the compiler folds a + -b into a - b (and -(a/b) into
  // (-a)/b), which keeps the sign of a NaN that the negation should have flipped.
  extended operator-() const {
#if TEXTIO_EXTENDED_X87
    long double r = v_;
    asm("fchs" : "+t"(r));
    return extended(raw_tag{}, r);
#else
    return extended(raw_tag{}, -v_);
#endif
  }
  friend extended abs(extended a) {
#if TEXTIO_EXTENDED_X87
    return extended(raw_tag{}, __builtin_fabsl(a.v_));
#else
    return extended(raw_tag{}, abs(a.v_));
#endif
  }

  friend extended operator+(extended a, extended b) {
    return extended(raw_tag{}, a.v_ + b.v_);
  }
  friend extended operator-(extended a, extended b) {
    return extended(raw_tag{}, a.v_ - b.v_);
  }
  friend extended operator*(extended a, extended b) {
    return extended(raw_tag{}, a.v_ * b.v_);
  }
  friend extended operator/(extended a, extended b) {
    return extended(raw_tag{}, a.v_ / b.v_);
  }

  friend ordering compare(extended a, extended b);
  friend std::int32_t truncate_to_int32(extended v);
  friend extended round_to_integer(extended v);
  friend extended scale_by_power_of_two(extended v, int n);
  friend extended exp2_fraction(extended f);

 private:
  struct raw_tag {};
  constexpr extended(raw_tag, representation v) : v_(v) {}
  representation v_;
};

#if TEXTIO_EXTENDED_X87
inline double extended::to_double() const {
  return static_cast<double>(v_);
}
inline bool extended::is_nan() const {
  return v_ != v_;
}
#else
inline double extended::to_double() const {
  return v_.to_double();
}
inline bool extended::is_nan() const {
  return v_.is_nan();
}
inline std::uint16_t extended::sign_exponent() const {
  return v_.sign_exponent();
}
inline std::uint64_t extended::significand() const {
  return v_.significand();
}
inline extended extended::from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return extended(raw_tag{}, soft_extended::from_bits(sign_exponent, significand));
}
#endif

ordering compare(extended a, extended b);

// The three tests every real comparison of the survey uses; an unordered pair (a NaN operand)
// counts as below and as equal, never as above.
inline bool below(extended a, extended b) {
  ordering o = compare(a, b);
  return o == ordering::less || o == ordering::unordered;
}
inline bool equal(extended a, extended b) {
  ordering o = compare(a, b);
  return o == ordering::equal || o == ordering::unordered;
}
inline bool above(extended a, extended b) {
  return compare(a, b) == ordering::greater;
}

// Fraction dropped toward zero; NaN, infinities and results outside the 32-bit range give
// -2147483648.
std::int32_t truncate_to_int32(extended v);

// Nearest integer, ties to even, as an extended value.
extended round_to_integer(extended v);

// v * 2^n, exact while the result stays in the extended range.
extended scale_by_power_of_two(extended v, int n);

// Decimal logarithm in working precision, within half a unit in the last place plus 2^-120, the
// same on every host; callers settle values that close to an integer themselves.
extended log10_extended(extended v);

// 2^f - for f in [-0.5, 0.5] - correctly rounded to working precision, the same on every host.
extended exp2_fraction(extended f);

// 10^n by square-and-multiply, every product rounded to the extended format: r = 10 if n is
// odd else 1; b = 10; then for each further bit of n, b = b*b and, for a set bit, r = r*b.
extended power_of_ten(std::uint32_t n);

// Reinitialises the floating-point unit: 64-bit significand, round to nearest, all exceptions
// masked, none pending.
void set_up_arithmetic();

// The exponential of a double, rounded to double; never reports.
double exp_real(double x);

}  // namespace textio
