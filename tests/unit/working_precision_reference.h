// working_precision_reference.h — a slow, independent model of the working precision for tests:
// MPFR at a 64-bit significand, round to nearest even, in an exponent range wide enough that
// nothing the tests feed it overflows or underflows.
#pragma once

#include <mpfr.h>

namespace textio::testing_support {

class wp {
 public:
  wp() {
    mpfr_init2(v_, 64);
    mpfr_set_zero(v_, 1);
  }
  wp(double d) : wp() { mpfr_set_d(v_, d, MPFR_RNDN); }  // exact
  wp(const wp& o) : wp() { mpfr_set(v_, o.v_, MPFR_RNDN); }
  wp& operator=(const wp& o) {
    mpfr_set(v_, o.v_, MPFR_RNDN);
    return *this;
  }
  ~wp() { mpfr_clear(v_); }

  double to_double() const { return mpfr_get_d(v_, MPFR_RNDN); }

  friend wp operator+(const wp& a, const wp& b) { return apply(mpfr_add, a, b); }
  friend wp operator-(const wp& a, const wp& b) { return apply(mpfr_sub, a, b); }
  friend wp operator*(const wp& a, const wp& b) { return apply(mpfr_mul, a, b); }
  friend wp operator/(const wp& a, const wp& b) { return apply(mpfr_div, a, b); }
  wp operator-() const {
    wp r;
    mpfr_neg(r.v_, v_, MPFR_RNDN);
    return r;
  }
  friend wp abs(const wp& a) {
    wp r;
    mpfr_abs(r.v_, a.v_, MPFR_RNDN);
    return r;
  }
  friend bool operator<(const wp& a, const wp& b) { return mpfr_less_p(a.v_, b.v_) != 0; }
  friend bool operator==(const wp& a, const wp& b) { return mpfr_equal_p(a.v_, b.v_) != 0; }

 private:
  using binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
  static wp apply(binary op, const wp& a, const wp& b) {
    wp r;
    op(r.v_, a.v_, b.v_, MPFR_RNDN);
    return r;
  }
  mpfr_t v_;
};

}  // namespace textio::testing_support
