// number_fuzz.cpp — libFuzzer target: the reader's number conversion alone, on any sign, any 1 to
// 30 characters of sign and digits and any point position and exponent, checked bit for bit
// against the independent MPFR evaluation of the same steps (NaN only where it gives NaN).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/mpfr_number_model.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/console_reader.h"

namespace {

using namespace textio::testing_support;

constexpr std::size_t longest_mantissa = 30;  // sign and digits together

std::int32_t int32_at(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return static_cast<std::int32_t>(v);
}

bool same_result(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

}  // namespace

// Layout: sign selector, fraction digits (4 bytes), exponent (4 bytes), then one digit per byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  const int sign = data[0] % 3;  // none, '-', '+'
  const std::int32_t fraction_digits = int32_at(data + 1);
  const std::int32_t exponent = int32_at(data + 5);
  std::string chars = sign == 1 ? "-" : sign == 2 ? "+" : "";
  std::string digits;
  for (std::size_t i = 9; i < size && chars.size() < longest_mantissa; ++i) {
    digits += static_cast<char>('0' + data[i] % 10);
    chars += digits.back();
  }

  static power_table powers;
  extended_range range;
  const double got =
      textio::convert_scanned_number(chars.data(), chars.size(), fraction_digits, exponent);
  const double want = reference_conversion(sign == 1, digits, fraction_digits, exponent, powers);
  if (!same_result(got, want)) {
    std::fprintf(stderr, "%s f=%d e=%d: got %.17g, reference %.17g\n", chars.c_str(),
                 fraction_digits, exponent, got, want);
    std::abort();
  }
  return 0;
}
