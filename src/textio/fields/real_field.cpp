// real_field.cpp — the decimal digits of a real, exactly (a wide integer where a double cannot
// hold the scaled value), and the fields they are written in.
#include "textio/fields/real_field.h"

#include <bit>
#include <cstring>

#include "textio/arithmetic/extended.h"
#include "textio/arithmetic/uint128.h"
#include "textio/base/ascii.h"

namespace textio {

namespace {

// ---------------------------------------------------------------------------------------------
// Decimal digits of a real

constexpr std::uint64_t ten_to_15 = 1000000000000000ull;

// Doubles hold every power of ten up to 10^22 exactly.
constexpr int largest_exact_power = 22;
constexpr double exact_powers_of_ten[largest_exact_power + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A fixed-size unsigned integer, wide enough for 5^309 shifted next to the largest double.
class wide_unsigned {
 public:
  static constexpr int limbs = 16;

  explicit wide_unsigned(std::uint64_t v) { limb_[0] = v; }

  void multiply(std::uint64_t factor) {
    uint128 carry = 0;
    for (std::uint64_t& l : limb_) {
      carry += static_cast<uint128>(l) * factor;
      l = static_cast<std::uint64_t>(carry);
      carry >>= 64;
    }
  }

  void shift_left(int bits) {
    const int whole = bits / 64;
    const int part = bits % 64;
    for (int i = limbs - 1; i >= 0; --i) {
      const int from = i - whole;
      std::uint64_t v = from >= 0 ? limb_[from] << part : 0;
      if (part != 0 && from - 1 >= 0) v |= limb_[from - 1] >> (64 - part);
      limb_[i] = v;
    }
  }

  friend int compare(const wide_unsigned& a, const wide_unsigned& b) {
    for (int i = limbs - 1; i >= 0; --i)
      if (a.limb_[i] != b.limb_[i]) return a.limb_[i] < b.limb_[i] ? -1 : 1;
    return 0;
  }

 private:
  std::uint64_t limb_[limbs] = {};
};

wide_unsigned power_of_five(int n) {
  constexpr std::uint64_t five_to_27 = 7450580596923828125ull;
  wide_unsigned p(1);
  for (; n >= 27; n -= 27)
    p.multiply(five_to_27);
  std::uint64_t rest = 1;
  for (; n > 0; --n)
    rest *= 5;
  p.multiply(rest);
  return p;
}

// a >= 10^n, decided exactly; a is a finite positive double and 1 <= n <= 309.
bool at_or_above_power_of_ten(double a, int n) {
  if (n <= largest_exact_power) return a >= exact_powers_of_ten[n];
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const int biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((1ull << 52) - 1);
  const std::uint64_t significand = biased == 0 ? fraction : fraction | (1ull << 52);
  const int exponent = (biased == 0 ? 1 : biased) - 1075;
  // significand * 2^exponent against 5^n * 2^n: move the difference of the binary exponents to
  // one side.
  wide_unsigned lhs(significand);
  wide_unsigned rhs = power_of_five(n);
  const int shift = exponent - n;
  if (shift >= 0)
    lhs.shift_left(shift);
  else
    rhs.shift_left(-shift);
  return compare(lhs, rhs) >= 0;
}

// |x| * 10^p rounded half up to an integer: the product or quotient in working precision,
// rounded to double once, then the half added in working precision and rounded again.
std::uint64_t scaled_integer(double x, std::int32_t p) {
  if (p > 307) {
    // 10^p itself would overflow a double-sized result for the smallest subnormals.
    x = (extended(x) * extended(1.0E+307)).to_double();
    p -= 307;
  }
  extended y(x);
  if (p > 0) y = y * power_of_ten(static_cast<std::uint32_t>(p));
  if (p < 0) y = y / power_of_ten(static_cast<std::uint32_t>(-p));
  const double rounded = y.to_double();
  const double n = (abs(extended(rounded)) + extended(0.5)).to_double();
  return static_cast<std::uint64_t>(n);
}

void write_fifteen_digits(std::uint64_t n, char (&digits)[15]) {
  for (int i = 14; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

// ---------------------------------------------------------------------------------------------
// Fields

void right_justify(const char* text, std::size_t length, char* field, std::size_t width) {
  std::memset(field, ' ', width - length);
  std::memcpy(field + width - length, text, length);
}

bool exponent_all_ones(double x) {
  return ((std::bit_cast<std::uint64_t>(x) >> 52) & 0x7FFu) == 0x7FFu;
}

constexpr std::size_t fixed_form_width = 20;

}  // namespace

// ---------------------------------------------------------------------------------------------

std::int32_t decimal_order(double a) {
  if (a >= 1.0 && a < 10.0) return 1;
  const extended log = log10_extended(extended(a));
  // Below 1, a value up to 0.00001 above a power of ten in the logarithm counts one digit short,
  // so it is scaled to 16 digits and its last digit is cut rather than rounded.
  if (a < 1.0) return truncate_to_int32(log - extended(0.00001));
  // Just below a large power of ten the logarithm lands within rounding of the integer and
  // cannot tell the sides apart; the comparison with the power itself can.
  const extended nearest = round_to_integer(log);
  if (compare(abs(log - nearest), extended(1e-9)) == ordering::less) {
    const std::int32_t n = truncate_to_int32(nearest);
    return at_or_above_power_of_ten(a, n) ? n + 1 : n;
  }
  return truncate_to_int32(log + extended(1.0));
}

decimal_digits real_digits(double x) {
  decimal_digits d{};
  if (x == 0.0) {
    std::memset(d.digits, '0', sizeof d.digits);
    d.exponent = 0;
    d.zero = true;
    return d;
  }
  if (exponent_all_ones(x)) {
    // No digits exist; the field shows asterisks before it ever asks.
    std::memset(d.digits, '*', sizeof d.digits);
    return d;
  }
  const double a = x < 0.0 ? -x : x;
  const std::int32_t k0 = decimal_order(a);
  const std::uint64_t n = scaled_integer(x, 15 - k0);
  // Sixteen digits come from a rounding up to 10^15, or from the band just above a power of ten
  // below 1; the sixteenth is dropped, not rounded.
  const bool sixteen = n >= ten_to_15;
  write_fifteen_digits(sixteen ? n / 10 : n, d.digits);
  d.exponent = sixteen ? k0 + 1 : k0;
  d.zero = false;
  return d;
}

void format_real_field(double x, char (&field)[real_field_width]) {
  if (exponent_all_ones(x)) {
    std::memset(field, '*', real_field_width);
    return;
  }
  const decimal_digits d = real_digits(x);
  const bool negative = x < 0.0 && !d.zero;
  const std::int32_t k = d.zero ? 1 : d.exponent;
  char text[real_field_width];
  std::size_t n = 0;
  if (negative) text[n++] = '-';
  if (k >= 0 && k <= 15) {
    if (k == 0) text[n++] = '0';
    std::memcpy(text + n, d.digits, static_cast<std::size_t>(k));
    n += static_cast<std::size_t>(k);
    text[n++] = '.';
    std::memcpy(text + n, d.digits + k, static_cast<std::size_t>(15 - k));
    n += static_cast<std::size_t>(15 - k);
    right_justify(text, n, field, fixed_form_width);
    std::memset(field + fixed_form_width, ' ', real_field_width - fixed_form_width);
    return;
  }
  text[n++] = '0';
  text[n++] = '.';
  std::memcpy(text + n, d.digits, 15);
  n += 15;
  text[n++] = 'D';
  text[n++] = k < 0 ? '-' : '+';
  const std::int32_t magnitude = k < 0 ? -k : k;
  text[n++] = static_cast<char>('0' + magnitude / 100);
  text[n++] = static_cast<char>('0' + magnitude / 10 % 10);
  text[n++] = static_cast<char>('0' + magnitude % 10);
  right_justify(text, n, field, real_field_width);
}

void format_integer_field(std::int32_t value, char* field, std::size_t width) {
  char text[decimal_text_capacity];
  const std::size_t length = decimal_text(value, text);
  if (length > width) {
    std::memset(field, '*', width);
    return;
  }
  right_justify(text, length, field, width);
}

}  // namespace textio
