// Real and integer fields: whole 25- and 12-column fields, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "textio/fields/real_field.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/record_writer.h"

namespace textio {
namespace {

// The field is real_field_width bytes with no terminator, so the string is built with an explicit
// length; the asterisk test shows the width is 25.
std::string real_field(double x) {
  char field[real_field_width];
  format_real_field(x, field);
  return std::string(field, real_field_width);
}

// Only the first width bytes of the integer_field_width buffer are formatted and kept.
std::string integer_field(std::int32_t v, std::size_t width) {
  char field[integer_field_width];
  format_integer_field(v, field, width);
  return std::string(field, width);
}

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

// The expected field from its parts: blanks before, the text, blanks after.
std::string field_of(std::size_t before, const std::string& text, std::size_t after) {
  return blanks(before) + text + blanks(after);
}

// before, the length of text and after add up to the 25 columns of a field.
struct real_row {
  const char* label;
  double value;
  std::size_t before;
  const char* text;
  std::size_t after;
};

// Fixed notation right-justifies the text in 20 columns and adds 5 blanks. Values of 10^15 and
// more, or below 0.1 after rounding, take the D form, right-justified in all 25. So
// 0.09999999999999999 rounds to 0.1 and stays fixed, while 1.0E+15 becomes 0.1 x 10^16, written
// D+016.
TEST(RealField, EdgeCaseTable) {
  const double y_factor = -0.0532;
  const double computed_negative = y_factor * 30;  // rounded to double as the program does
  const double product = 1.2686 * 30;
  const double two_thirds = 2.0 / 3.0;
  // In the band row the 16th significant digit is 6, yet the expected text ends in ...499999999
  // rather than rounding up to ...500000000.
  const real_row rows[] = {
      {"zero", 0.0, 4, "0.00000000000000", 5},
      {"negative zero", -0.0, 4, "0.00000000000000", 5},
      {"1.5", 1.5, 4, "1.50000000000000", 5},
      {"-2.25", -2.25, 3, "-2.25000000000000", 5},
      {"30.0", 30.0, 4, "30.0000000000000", 5},
      {"123.456", 123.456, 4, "123.456000000000", 5},
      {"13.1234", 13.1234, 4, "13.1234000000000", 5},
      {"3.21", 3.21, 4, "3.21000000000000", 5},
      {"-0.0532*30", computed_negative, 3, "-1.59600000000000", 5},
      {"1.2686*30", product, 4, "38.0580000000000", 5},
      {"0.5", 0.5, 3, "0.500000000000000", 5},
      {"0.1", 0.1, 3, "0.100000000000000", 5},
      {"just below 0.1", 0.09999999999999999, 3, "0.100000000000000", 5},
      {"2/3", two_thirds, 3, "0.666666666666667", 5},
      {"1.0E+10", 1.0E+10, 4, "10000000000.0000", 5},
      {"15 digits before the point", 123456789012345.6, 4, "123456789012346.", 5},
      {"1.0E+15", 1.0E+15, 3, "0.100000000000000D+016", 0},
      {"rounds up to 10^15", 999999999999999.5, 3, "0.100000000000000D+016", 0},
      {"1.0E-5", 1.0E-5, 3, "0.100000000000000D-004", 0},
      {"0.01", 0.01, 3, "0.100000000000000D-001", 0},
      {"-0.004", -0.004, 2, "-0.400000000000000D-002", 0},
      {"largest double", std::numeric_limits<double>::max(), 3, "0.179769313486232D+309", 0},
      {"band above 0.1 cuts the 16th digit", 0.1000004999999996, 3, "0.100000499999999", 5},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), 3, "0.494065645841247D-323",
       0},
      {"largest subnormal", std::nextafter(std::numeric_limits<double>::min(), 0.0), 3,
       "0.222507385850720D-307", 0},
      {"smallest normal", std::numeric_limits<double>::min(), 3, "0.222507385850720D-307", 0},
      {"negative smallest subnormal", -std::numeric_limits<double>::denorm_min(), 2,
       "-0.494065645841247D-323", 0},
      {"y of the worked location", 0.00532, 3, "0.532000000000000D-002", 0},
  };
  for (const real_row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(real_field(r.value), field_of(r.before, r.text, r.after));
  }
  EXPECT_EQ(computed_negative, -1.5959999999999999);  // the row's input is the rounded product
}

// Each infinity and NaN, whatever its sign or kind, fills the whole field with asterisks, and
// real_digits gives 15 of them.
TEST(RealField, InfinitiesAndNaNsAreAsterisks) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::signaling_NaN()};
  for (double v : values) {
    EXPECT_EQ(real_field(v), std::string(25, '*')) << v;
    EXPECT_EQ(std::string(real_digits(v).digits, 15), std::string(15, '*')) << v;
  }
}

// The field of +-1 x 10^n with 15 digits "100000000000000", built here from n alone.
std::string power_of_ten_field(int n, bool negative) {
  const int k = n + 1;
  const std::string digits = "1" + std::string(14, '0');
  const std::string sign = negative ? "-" : "";
  if (k >= 0 && k <= 15) {
    const std::string text =
        k == 0 ? "0." + digits : digits.substr(0, k) + "." + digits.substr(static_cast<size_t>(k));
    const std::string signed_text = sign + text;
    return blanks(20 - signed_text.size()) + signed_text + blanks(5);
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "D%c%03d", k < 0 ? '-' : '+', k < 0 ? -k : k);
  const std::string signed_text = sign + "0." + digits + exponent;
  return blanks(25 - signed_text.size()) + signed_text;
}

// Either neighbour of a power of ten rounds to the power at 15 digits, whichever side of the
// decimal logarithm's integer it starts on (and below 1, inside or outside the cut-off band).
TEST(RealField, NeighboursOfPowersOfTen) {
  for (int n = -20; n <= 20; ++n) {
    char literal[16];
    std::snprintf(literal, sizeof literal, "1e%d", n);
    const double nearest = std::strtod(literal, nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    const double neighbours[] = {std::nextafter(nearest, 0.0), nearest,
                                 std::nextafter(nearest, inf)};
    for (double v : neighbours) {
      SCOPED_TRACE(testing::Message() << "n=" << n << " value=" << v);
      EXPECT_EQ(real_field(v), power_of_ten_field(n, false));
      EXPECT_EQ(real_field(-v), power_of_ten_field(n, true));
    }
  }
}

// expected holds exactly width characters.
struct integer_row {
  std::int32_t value;
  std::size_t width;
  const char* expected;
};

TEST(IntegerField, RightJustifiedOrAsterisks) {
  // A value that needs more columns than width fills the field with asterisks: -10 and 100 need 3
  // columns out of 2, while -9 and 99 just fit. INT32_MIN takes 11 of its 12 columns.
  const integer_row rows[] = {
      {7, 12, "           7"},
      {-7, 12, "          -7"},
      {0, 12, "           0"},
      {-2147483648, 12, " -2147483648"},
      {2147483647, 12, "  2147483647"},
      {1, 2, " 1"},
      {7, 2, " 7"},
      {-9, 2, "-9"},
      {99, 2, "99"},
      {-10, 2, "**"},
      {100, 2, "**"},
      {0, 2, " 0"},
  };
  for (const integer_row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.value << " in " << r.width);
    EXPECT_EQ(integer_field(r.value, r.width), r.expected);
  }
}

}  // namespace
}  // namespace textio
