// mpfr_number_model.h — the reader's number conversion evaluated independently in MPFR: digits
// accumulated one by one (M*10 + d rounded to the extended format, then to double), one scaling
// by 10^k with 10^k formed by square-and-multiply in the extended format, rounded to double.
#pragma once

#include <mpfr.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace textio::testing_support {

// The extended format in MPFR terms: 64-bit significand, exponents of a [0.5, 1) significand
// from -16444 (subnormals down to 2^-16445) to 16384.
inline constexpr mpfr_prec_t extended_precision = 64;
inline constexpr mpfr_exp_t extended_emax = 16384;
inline constexpr mpfr_exp_t extended_emin = -16444;

class extended_range {
 public:
  extended_range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
    mpfr_set_emin(extended_emin);
    mpfr_set_emax(extended_emax);
  }
  ~extended_range() {
    mpfr_set_emin(emin_);
    mpfr_set_emax(emax_);
  }
  extended_range(const extended_range&) = delete;
  extended_range& operator=(const extended_range&) = delete;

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

// One operation's result rounded as the extended format rounds it, subnormals and overflow too.
inline void settle(mpfr_t r, int inexact) {
  inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
  mpfr_subnormalize(r, inexact, MPFR_RNDN);
}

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
    if (table_.size() > 4096) table_.clear();  // a fuzzer asks for many different powers
    return table_.emplace(n, r).first->second;
  }

 private:
  std::unordered_map<std::uint32_t, mp> table_;
};

// digits: decimal digits only; the difference fraction_digits - exponent wraps around as a
// 32-bit integer.
inline double reference_conversion(bool negative, const std::string& digits,
                                   std::int32_t fraction_digits, std::int32_t exponent,
                                   power_table& powers) {
  mp t;
  double m = 0.0;
  for (char ch : digits) {
    mpfr_set_d(t.v, m, MPFR_RNDN);
    settle(t.v, mpfr_mul_ui(t.v, t.v, 10, MPFR_RNDN));
    settle(t.v, mpfr_add_ui(t.v, t.v, static_cast<unsigned long>(ch - '0'), MPFR_RNDN));
    m = mpfr_get_d(t.v, MPFR_RNDN);
  }
  if (negative) m = -m;
  const std::int64_t wide_k = std::int64_t{fraction_digits} - std::int64_t{exponent};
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

}  // namespace textio::testing_support
