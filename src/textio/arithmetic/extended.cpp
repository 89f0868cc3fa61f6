// extended.cpp — the working precision on its two backends (the x87 unit, or the integer
// emulation), the powers of ten and the exponential.
#include "textio/arithmetic/extended.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace textio {

#if TEXTIO_EXTENDED_X87

namespace {

struct x87_layout {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
};

x87_layout layout_of(long double v) {
  x87_layout l{};
  std::memcpy(&l.significand, &v, 8);
  std::memcpy(&l.sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
  return l;
}

constexpr long double two_pow_31 = 2147483648.0L;

}  // namespace

extended extended::from_bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  long double v = 0.0L;
  std::memcpy(&v, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &sign_exponent, 2);
  return extended(raw_tag{}, v);
}

std::uint16_t extended::sign_exponent() const {
  return layout_of(v_).sign_exponent;
}
std::uint64_t extended::significand() const {
  return layout_of(v_).significand;
}

ordering compare(extended a, extended b) {
  if (a.v_ < b.v_) return ordering::less;
  if (a.v_ > b.v_) return ordering::greater;
  if (a.v_ == b.v_) return ordering::equal;
  return ordering::unordered;
}

std::int32_t truncate_to_int32(extended v) {
  if (!v.is_finite()) return INT32_MIN;
  long double t = __builtin_truncl(v.v_);
  if (t < -two_pow_31 || t >= two_pow_31) return INT32_MIN;
  return static_cast<std::int32_t>(t);
}

extended round_to_integer(extended v) {
  return extended(extended::raw_tag{}, __builtin_rintl(v.v_));
}

// The unit's own instructions, not the maths library: the program then needs no library beyond
// the C library, which keeps its start-up as cheap as a plain C program's.
extended scale_by_power_of_two(extended v, int n) {
  long double r;
  asm("fscale" : "=t"(r) : "0"(v.v_), "u"(static_cast<long double>(n)));
  return extended(extended::raw_tag{}, r);
}

#else

ordering compare(extended a, extended b) {
  return compare(a.v_, b.v_);
}

std::int32_t truncate_to_int32(extended v) {
  return truncate_to_int32(v.v_);
}

extended round_to_integer(extended v) {
  return extended(extended::raw_tag{}, round_to_integer(v.v_));
}

extended scale_by_power_of_two(extended v, int n) {
  return extended(extended::raw_tag{}, scale_by_power_of_two(v.v_, n));
}

// The emulation has no unit to set up: its rounding and masked exceptions are built in.

#endif

// Both backends: double arithmetic and conversions run on the host's unit, so it is put in the
// same state whichever backend does the extended steps.
void set_up_arithmetic() {
#if defined(__i386__) || defined(__x86_64__)
  // fninit loads control word 0x037F: extended precision, nearest, every exception masked.
  asm volatile("fninit");
#endif
#if defined(__SSE__)
  // Conversions and any double arithmetic the compiler places on SSE get the same settings:
  // nearest, all masked, no flags, subnormals neither flushed nor treated as zero.
  const unsigned sse_defaults = 0x1F80u;
  asm volatile("ldmxcsr %0" : : "m"(sse_defaults));
#endif
#if !defined(__i386__) && !defined(__x86_64__)
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
#endif
}

// Both backends evaluate 2^f by one integer routine: the hardware instruction for it differs
// in the last bit between processors.
extended exp2_fraction(extended f) {
  const soft_extended r =
      exp2_fraction(soft_extended::from_bits(f.sign_exponent(), f.significand()));
  return extended::from_bits(r.sign_exponent(), r.significand());
}

// Both backends take the decimal logarithm from one integer routine too: fyl2x is not correctly
// rounded, and for some values just above a power of ten below 1 one bit of the logarithm decides
// how many digits a field shows.
extended log10_extended(extended v) {
  const soft_extended r =
      log10_extended(soft_extended::from_bits(v.sign_exponent(), v.significand()));
  return extended::from_bits(r.sign_exponent(), r.significand());
}

extended power_of_ten(std::uint32_t n) {
  extended r = (n & 1u) ? extended(10.0) : extended(1.0);
  extended b(10.0);
  for (n >>= 1; n != 0; n >>= 1) {
    b = b * b;
    if (n & 1u) r = r * b;
  }
  return r;
}

double exp_real(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, 8);
  const unsigned biased = static_cast<unsigned>((bits >> 52) & 0x7FFu);
  if (biased == 0x7FFu) {
    if ((bits & 0x000FFFFFFFFFFFFFull) != 0) {
      // A quiet NaN passes through; a signalling one becomes the default NaN.
      if (bits & 0x0008000000000000ull) return x;
      return (extended(0.0) / extended(0.0)).to_double();
    }
    return (bits >> 63) ? 0.0 : x;
  }
  if (biased >= 0x40Du) return (bits >> 63) ? 0.0 : __builtin_inf();
  if (biased <= 0x3DFu) return (extended(1.0) + extended(x)).to_double();
  // log2(e) rounded to the 64-bit significand.
  const extended log2e = extended::from_bits(0x3FFF, 0xB8AA3B295C17F0BCull);
  const extended t = extended(x) * log2e;
  const extended r = round_to_integer(t);
  const extended scaled = scale_by_power_of_two(exp2_fraction(t - r), truncate_to_int32(r));
  return scaled.to_double();
}

}  // namespace textio
