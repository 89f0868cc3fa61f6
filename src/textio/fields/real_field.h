// real_field.h — how a real and an integer are written: the 15 significant digits of a double
// and its decimal exponent, the 25-character real field and the right-justified integer field.
#pragma once

#include <cstddef>
#include <cstdint>

namespace textio {

// The 15 significant digits of a finite double, its decimal exponent k (value ~ 0.D x 10^k) and
// whether it is zero. An infinity or a NaN has 15 asterisks for digits.
struct decimal_digits {
  char digits[15];
  std::int32_t exponent;
  bool zero;
};
decimal_digits real_digits(double x);
// The first estimate of real_digits for a finite a > 0: the number of digits before the decimal
// point (10^(k-1) <= a < 10^k), one less when a < 1 lies just above a power of ten.
std::int32_t decimal_order(double a);

inline constexpr std::size_t real_field_width = 25;
inline constexpr std::size_t integer_field_width = 12;
// The 25-character real field (asterisks for an infinity or a NaN).
void format_real_field(double x, char (&field)[real_field_width]);
// A right-justified integer field of the given width (asterisks when it does not fit).
void format_integer_field(std::int32_t value, char* field, std::size_t width);

}  // namespace textio
