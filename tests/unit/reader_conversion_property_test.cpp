// Number conversion of the console reader against an independent evaluation of the same
// digit-by-digit algorithm in MPFR, over seeded random decimal strings.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "reader_test_support.h"
#include "textio/console_reader.h"

namespace textio {
namespace {

using namespace reader_test;

// The extended format in MPFR terms: 64-bit significand; the largest finite value is below
// 2^16384 and the smallest subnormal is 2^-16445 (MPFR exponents count from a [0.5, 1)
// significand).
constexpr mpfr_prec_t extended_precision = 64;
constexpr mpfr_exp_t extended_emax = 16384;
constexpr mpfr_exp_t extended_emin = -16444;

class extended_range {
 public:
  extended_range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(extended_emin);
    mpfr_set_emax(extended_emax);
  }
  ~extended_range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
    mpfr_free_cache();
  }

 private:
  mpfr_exp_t emin_, emax_;
};

class mp {
 public:
  mp() { mpfr_init2(v, extended_precision); }
  ~mp() { mpfr_clear(v); }
  mp(const mp& other) : mp() { mpfr_set(v, other.v, MPFR_RNDN); }
  mp& operator=(const mp&) = delete;
  mpfr_t v;
};

// One operation's result rounded as the extended format rounds it, subnormals and overflow
// included.
void settle(mpfr_t r, int inexact) {
  inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
  mpfr_subnormalize(r, inexact, MPFR_RNDN);
}

// 10^n by the same square-and-multiply, each product rounded to the extended format.
class power_table {
 public:
  const mp& of(std::uint32_t n) {
    auto it = table_.find(n);
    if (it != table_.end()) return it->second;
    mp r, b;
    mpfr_set_ui(r.v, (n & 1u) ? 10 : 1, MPFR_RNDN);
    mpfr_set_ui(b.v, 10, MPFR_RNDN);
    for (std::uint32_t k = n >> 1; k != 0; k >>= 1) {
      settle(b.v, mpfr_mul(b.v, b.v, b.v, MPFR_RNDN));
      if (k & 1u) settle(r.v, mpfr_mul(r.v, r.v, b.v, MPFR_RNDN));
    }
    return table_.emplace(n, r).first->second;
  }

 private:
  std::unordered_map<std::uint32_t, mp> table_;
};

struct decimal {
  bool negative = false;
  std::string digits;  // 1 to 20 decimal digits
  std::int32_t fraction_digits = 0;
  std::int32_t exponent = 0;
};

double reference_conversion(const decimal& d, power_table& powers) {
  mp t;
  double m = 0.0;
  for (char ch : d.digits) {
    mpfr_set_d(t.v, m, MPFR_RNDN);
    settle(t.v, mpfr_mul_ui(t.v, t.v, 10, MPFR_RNDN));
    settle(t.v, mpfr_add_ui(t.v, t.v, static_cast<unsigned long>(ch - '0'), MPFR_RNDN));
    m = mpfr_get_d(t.v, MPFR_RNDN);
  }
  if (d.negative) m = -m;
  const std::int64_t wide_k = std::int64_t{d.fraction_digits} - std::int64_t{d.exponent};
  const std::int64_t k =
      ((wide_k + (std::int64_t{1} << 31)) & 0xFFFFFFFFll) - (std::int64_t{1} << 31);
  if (k == 0) return m;
  mpfr_set_d(t.v, m, MPFR_RNDN);
  const std::uint32_t n = static_cast<std::uint32_t>(k > 0 ? k : -k);
  const int inexact = k > 0 ? mpfr_div(t.v, t.v, powers.of(n).v, MPFR_RNDN)
                            : mpfr_mul(t.v, t.v, powers.of(n).v, MPFR_RNDN);
  settle(t.v, inexact);
  return mpfr_get_d(t.v, MPFR_RNDN);
}

bool same_result(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b);
}

class decimal_source {
 public:
  explicit decimal_source(std::uint64_t seed) : gen_(seed) {}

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

  int pick(int n) { return static_cast<int>(gen_() % static_cast<std::uint64_t>(n)); }

 private:
  std::mt19937_64 gen_;
};

std::string scanned_form(const decimal& d) {
  return (d.negative ? "-" : "") + d.digits;
}

TEST(ReaderConversionProperty, AMillionDigitStringsMatchTheMpfrEvaluation) {
  extended_range range;
  power_table powers;
  decimal_source source(20240611);
  long mismatches = 0;
  for (int i = 0; i < 1000000; ++i) {
    const decimal d = source.next();
    const std::string chars = scanned_form(d);
    const double got =
        convert_scanned_number(chars.data(), chars.size(), d.fraction_digits, d.exponent);
    const double want = reference_conversion(d, powers);
    if (!same_result(got, want) && ++mismatches <= 10)
      ADD_FAILURE() << chars << " f=" << d.fraction_digits << " e=" << d.exponent << ": got " << got
                    << ", reference " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

// The same strings written out in every form the reader accepts: the point anywhere, any
// exponent letter in either case, or a bare sign; each line is one read statement.
std::string written_form(const decimal& d, decimal_source& source) {
  std::string text = d.negative ? "-" : (source.pick(4) == 0 ? "+" : "");
  const std::size_t point = d.digits.size() - static_cast<std::size_t>(d.fraction_digits);
  text += d.digits.substr(0, point);
  if (d.fraction_digits > 0 || source.pick(4) == 0) text += ".";
  text += d.digits.substr(point);
  const bool negative_exponent = d.exponent < 0;
  const std::uint32_t magnitude = negative_exponent ? 0u - static_cast<std::uint32_t>(d.exponent)
                                                    : static_cast<std::uint32_t>(d.exponent);
  if (d.exponent == 0 && source.pick(2) == 0) return text;
  static const char* const letters[] = {"E", "D", "e", "d", ""};
  const char* letter = letters[source.pick(5)];
  const char* sign = negative_exponent ? "-" : (source.pick(2) == 0 || !*letter ? "+" : "");
  return text + letter + sign + std::string(source.pick(3), '0') + std::to_string(magnitude);
}

TEST(ReaderConversionProperty, TheReaderFeedsTheConversionItsDigitsPointAndExponent) {
  extended_range range;
  power_table powers;
  decimal_source source(77);
  std::vector<decimal> decimals;
  std::string input;
  for (int i = 0; i < 20000; ++i) {
    const decimal d = source.next();
    decimals.push_back(d);
    input += written_form(d, source) + (i % 2 ? "\r\n" : "\n");
  }
  reader_host host(input);
  long mismatches = 0;
  for (const decimal& d : decimals) {
    double x = 0.0;
    ASSERT_EQ(read_reals({&x}), st::ok) << scanned_form(d);
    const double want = reference_conversion(d, powers);
    if (!same_result(x, want) && ++mismatches <= 10)
      ADD_FAILURE() << scanned_form(d) << " f=" << d.fraction_digits << " e=" << d.exponent
                    << ": read " << x << ", reference " << want;
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace textio
