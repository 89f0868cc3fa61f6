// Number conversion of the console reader against an independent evaluation of the same
// digit-by-digit algorithm in MPFR, over seeded random decimal strings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reader_test_support.h"
#include "reference_tape.h"
#if !SURVEY_TEST_REPLAY_REFERENCES
#include "support/mpfr_number_model.h"
#endif
#include "textio/run/statement_entry.h"
#include "textio/statements/console_reader.h"

namespace textio {
namespace {

using namespace testing_support;
using testing_support::length_when_replayed;

// One generated case: a sign, a digit string with the decimal point fraction_digits places from
// its right end, and a power of ten on top. written_form shows it that way, so "125" with
// fraction_digits 2 and exponent -7 is read as 1.25 x 10^-7.
struct decimal {
  bool negative = false;
  std::string digits;  // 1 to 20 decimal digits
  // From 0 up to the digit count, as next draws it; equal to the count puts the point before every
  // digit.
  std::int32_t fraction_digits = 0;
  std::int32_t exponent = 0;
};

// The MPFR evaluation where it is at hand, its recorded results elsewhere.
class conversion_model {
 public:
  // The reference goes to the text of its bits and back, so a computed and a replayed result give
  // the same double. d is maybe_unused because the replay build declares no powers_, so the MPFR
  // call, and with it d, cannot be compiled in.
  double operator()([[maybe_unused]] const decimal& d) {
    return testing_support::double_from_bits_text(
        SURVEY_REFERENCE(testing_support::bits_text(testing_support::reference_conversion(
            d.negative, d.digits, d.fraction_digits, d.exponent, powers_))));
  }

 private:
#if !SURVEY_TEST_REPLAY_REFERENCES
  testing_support::extended_range range_;
  testing_support::power_table powers_;
#endif
};

bool same_result(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

class decimal_source {
 public:
  explicit decimal_source(std::uint64_t seed) : gen_(seed) {}

  // Each field takes its draws in a fixed order, so the seed fixes the sequence: negative one time
  // in four, 1 to 20 digits, a first digit of 1 to 9 except one time in eight, fraction digits two
  // times in three, and an exponent that is 0, any int32, or -5000 to 4999 one time in eight each,
  // otherwise -350 to 349.
  decimal next() {
    decimal d;
    d.negative = pick(4) == 0;
    const int length = 1 + pick(20);
    const bool leading_zeros = pick(8) == 0;
    for (int i = 0; i < length; ++i)
      d.digits += static_cast<char>('0' + ((i == 0 && !leading_zeros) ? 1 + pick(9) : pick(10)));
    if (pick(3) != 0) d.fraction_digits = pick(length + 1);
    switch (pick(8)) {
      case 0:
        d.exponent = 0;
        break;
      case 1:
        // Keeps the low 32 bits of the 64-bit draw, so values as far out as INT32_MIN and
        // INT32_MAX occur.
        d.exponent = static_cast<std::int32_t>(gen_());
        break;  // wraps around in k
      case 2:
        d.exponent = pick(10000) - 5000;
        break;  // beyond the double range
      default:
        d.exponent = pick(700) - 350;
        break;
    }
    return d;
  }

  // The remainder of one 64-bit draw, 0 to n - 1; n must be positive, and pick(length + 1) is
  // always at least 2.
  int pick(int n) { return static_cast<int>(gen_() % static_cast<std::uint64_t>(n)); }

 private:
  std::mt19937_64 gen_;
};

// Only the sign and the digits: the point and the exponent reach convert_scanned_number as
// separate arguments.
std::string scanned_form(const decimal& d) {
  return (d.negative ? "-" : "") + d.digits;
}

// The seed is fixed so that a replay build draws the same strings its recorded references were
// made for.
TEST(ReaderConversionProperty, AMillionDigitStringsMatchTheMpfrEvaluation) {
  conversion_model reference_conversion;
  decimal_source source(20240611);
  long mismatches = 0;
  for (long i = 0; i < length_when_replayed(1'000'000); ++i) {
    const decimal d = source.next();
    const std::string chars = scanned_form(d);
    const double got =
        convert_scanned_number(chars.data(), chars.size(), d.fraction_digits, d.exponent);
    const double want = reference_conversion(d);
    // Every mismatch is counted, but only the first ten are reported in full.
    if (!same_result(got, want) && ++mismatches <= 10)
      ADD_FAILURE() << chars << " f=" << d.fraction_digits << " e=" << d.exponent << ": got " << got
                    << ", reference " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

// The same strings written out in every form the reader accepts: the point anywhere, any
// exponent letter in either case, or a bare sign; each line is one read statement.
std::string written_form(const decimal& d, decimal_source& source) {
  // Each pick here also advances the generator that next uses, so every decimal drawn later
  // depends on these calls. A positive value gets an explicit + one time in four.
  std::string text = d.negative ? "-" : (source.pick(4) == 0 ? "+" : "");
  // The point's index: "123" with fraction_digits 3 gives 0, so ".123"; with fraction_digits 0 it
  // gives 3.
  const std::size_t point = d.digits.size() - static_cast<std::size_t>(d.fraction_digits);
  text += d.digits.substr(0, point);
  // A point with no digits after it, such as "123.", appears one time in four.
  if (d.fraction_digits > 0 || source.pick(4) == 0) text += ".";
  text += d.digits.substr(point);
  const bool negative_exponent = d.exponent < 0;
  // Negated in unsigned arithmetic, so INT32_MIN gives 2147483648 without signed overflow.
  const std::uint32_t magnitude = negative_exponent ? 0u - static_cast<std::uint32_t>(d.exponent)
                                                    : static_cast<std::uint32_t>(d.exponent);
  // A zero exponent is left out half the time; returning here skips the letter and sign draws.
  if (d.exponent == 0 && source.pick(2) == 0) return text;
  static const char* const letters[] = {"E", "D", "e", "d", ""};
  const char* letter = letters[source.pick(5)];
  // With no letter a sign is always written, since bare exponent digits would run on into the
  // number: "1.25" followed by "3" would read as 1.253.
  const char* sign = negative_exponent ? "-" : (source.pick(2) == 0 || !*letter ? "+" : "");
  // Zero to two leading zeros pad the exponent: "125" with fraction_digits 2, exponent -7, letter
  // d and two zeros gives "1.25d-007".
  return text + letter + sign + std::string(source.pick(3), '0') + std::to_string(magnitude);
}

TEST(ReaderConversionProperty, TheReaderFeedsTheConversionItsDigitsPointAndExponent) {
  conversion_model reference_conversion;
  decimal_source source(77);
  std::vector<decimal> decimals;
  std::string input;
  for (long i = 0; i < length_when_replayed(20'000); ++i) {
    const decimal d = source.next();
    decimals.push_back(d);
    // Odd lines end in CR LF and even ones in LF, so both endings appear in one input.
    input += written_form(d, source) + (i % 2 ? "\r\n" : "\n");
  }
  reader_host reader(input);
  long mismatches = 0;
  for (const decimal& d : decimals) {
    double x = 0.0;
    // Each call reads the next line, and the test stops at the first line the reader rejects.
    ASSERT_EQ(read_reals({&x}), st::ok) << scanned_form(d);
    const double want = reference_conversion(d);
    if (!same_result(x, want) && ++mismatches <= 10)
      ADD_FAILURE() << scanned_form(d) << " f=" << d.fraction_digits << " e=" << d.exponent
                    << ": read " << x << ", reference " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace textio
