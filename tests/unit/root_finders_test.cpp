// Target function and root finders: constants, evaluation order and rounding points, passes,
// stopping tests and the NaN and infinity paths, against an independent 64-bit MPFR model.
#include "survey/root_finders.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/memory_run_test.h"
#include "textio/arithmetic/extended.h"
#include "textio/report/error_report.h"
#include "textio/run/statement_entry.h"
#include "unit/working_precision_reference.h"

namespace survey {
namespace {

using textio::testing_support::wp;

std::string digits(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}
std::string g17(double v) {
  return digits("%.17g", v);
}

std::uint64_t bits_of(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

#define EXPECT_SAME_DOUBLE(actual, expected)    \
  EXPECT_EQ(bits_of(actual), bits_of(expected)) \
      << "got " << g17(actual) << ", want " << g17(expected)

// The function and both finders once more, from the decimal constants as written, in MPFR.
struct reference_model {
  bool product_rounded_to_double = false;  // a deliberately wrong secant, to prove sensitivity

  static double lexf(double X) {
    const wp x(X);
    const double arg1 = (-(x * x * wp(0.004000000189989805))).to_double();
    const double f1 = (wp(0.0005000000237487257) * wp(textio::exp_real(arg1))).to_double();
    const double arg2 = (-(x * x)).to_double();
    const double f2 = (wp(5.0) * wp(textio::exp_real(arg2)) - wp(1.0)).to_double();
    const wp x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x, x6 = x5 * x;
    const double f3 =
        (x6 - wp(54.42192840576172) * x5 - wp(13.910402297973633) * x4 + wp(914.7130126953125) * x3)
            .to_double();
    const double f4 =
        (wp(502.45098876953125) * x2 - wp(3846.144287109375) * x - wp(4190.0263671875)).to_double();
    return ((wp(f1) * wp(f2)) * (wp(f3) + wp(f4))).to_double();
  }

  static double bisection(double X0, double X1, std::vector<double>* trace) {
    double a = X0, b = X1, mid = 0.0;
    for (int counter = 0;; ++counter) {
      mid = ((wp(a) + wp(b)) / wp(2.0)).to_double();
      if (wp(lexf(mid)) * wp(lexf(a)) < wp(0.0)) {
        b = mid;
      } else {
        a = mid;
      }
      if (trace) trace->push_back(mid);
      if (counter > 3 || abs(wp(a) - wp(b)) < wp(0.00019999999494757503) ||
          wp(lexf(mid)) == wp(0.0))
        return mid;
    }
  }

  double secant(double X0, double X1, std::vector<double>* trace) const {
    double older = X0, newer = X1, next = 0.0;
    if (abs(wp(lexf(older))) < abs(wp(lexf(newer)))) std::swap(older, newer);
    for (int counter = 0;; ++counter) {
      wp product = wp(lexf(newer)) * (wp(older) - wp(newer));
      if (product_rounded_to_double) product = wp(product.to_double());
      next = (wp(newer) - product / (wp(lexf(older)) - wp(lexf(newer)))).to_double();
      older = newer;
      newer = next;
      if (trace) trace->push_back(next);
      if (counter > 3 || abs(wp(lexf(next))) < wp(9.999999747378752E-05)) return next;
    }
  }
};

struct pass_trace {
  std::vector<std::int32_t> counters;
  std::vector<double> iterates;  // XN(2) of each pass
  std::vector<std::array<double, 3>> arrays;
  static void record(void* context, std::int32_t counter, const double (&xn)[3]) {
    auto* self = static_cast<pass_trace*>(context);
    self->counters.push_back(counter);
    self->iterates.push_back(xn[2]);
    self->arrays.push_back({xn[0], xn[1], xn[2]});
  }
  pass_observer observer() { return pass_observer{&pass_trace::record, this}; }
};

// The root finders name their statements in the run in progress.
using run_on_memory_host = textio::testing_support::memory_run_test;
using Lexf = run_on_memory_host;
using Bisection = run_on_memory_host;
using Secant = run_on_memory_host;
using RootFinders = run_on_memory_host;

TEST(RootFinderConstants, AreSinglePrecisionValuesWidened) {
  struct row {
    double constant;
    const char* exact;
  };
  const row rows[] = {
      {LEXF_GAUSS_SCALE, "0.0005000000237487257"},
      {LEXF_GAUSS_WIDTH, "0.004000000189989805"},
      {LEXF_X5, "54.42192840576172"},
      {LEXF_X4, "13.910402297973633"},
      {LEXF_X3, "914.7130126953125"},
      {LEXF_X2, "502.45098876953125"},
      {LEXF_X1, "3846.144287109375"},
      {LEXF_X0, "4190.0263671875"},
      {TOLERANCE, "9.999999747378752E-05"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.exact);
    EXPECT_SAME_DOUBLE(r.constant, std::strtod(r.exact, nullptr));
    EXPECT_EQ(static_cast<double>(static_cast<float>(r.constant)), r.constant);
  }
  EXPECT_SAME_DOUBLE(2.0 * TOLERANCE, 0.00019999999494757503);
  EXPECT_EQ(MAXITS, 3);
}

TEST_F(Lexf, AtZeroIsTheConstantTermScaledStatementByStatement) {
  // exp(0) = 1: FOFX_1 is the scale itself, FOFX_2 = 4, FOFX_3 = 0, FOFX_4 the constant term.
  const double fofx_1 = 0.0005000000237487257, fofx_4 = -4190.0263671875;
  const double expected = ((wp(fofx_1) * wp(4.0)) * (wp(0.0) + wp(fofx_4))).to_double();
  EXPECT_SAME_DOUBLE(LEXF(0.0), expected);
  EXPECT_EQ(g17(LEXF(0.0)), "-8.3800531324061467");
}

TEST_F(Lexf, EqualsTheReferenceModelBitForBit) {
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> wide(-60.0, 60.0), near_root(1.2, 1.35);
  for (int i = 0; i < 100000; ++i) {
    const double x = (i % 2) ? wide(random) : near_root(random);
    ASSERT_EQ(bits_of(LEXF(x)), bits_of(reference_model::lexf(x))) << "x = " << g17(x);
  }
}

TEST_F(Lexf, LeavesNoStatementPositionBehind) {
  textio::record_statement_position(7, "elsewhere.cpp");
  (void)LEXF(1.0);
  EXPECT_EQ(the_run->position.line, 0);
  textio::clear_statement_position();
}

TEST_F(Lexf, GaussianFactorUnderflowMakesFZero) {
  // exp(-0.004 x^2) itself reaches zero from about |x| = 431.63; f is a signed zero from there on
  // until x^6 overflows, after which it is not a number.
  struct row {
    double x;
    bool exp_is_zero;
  };
  const row rows[] = {{431.6, false}, {431.7, true}, {-431.7, true}, {500.0, true}, {1.0e6, true}};
  for (const row& r : rows) {
    SCOPED_TRACE(g17(r.x));
    const double argument = (-(wp(r.x) * wp(r.x) * wp(LEXF_GAUSS_WIDTH))).to_double();
    EXPECT_EQ(textio::exp_real(argument) == 0.0, r.exp_is_zero);
    if (r.exp_is_zero) {
      EXPECT_EQ(LEXF(r.x), 0.0);
    }
  }
  EXPECT_TRUE(std::isnan(LEXF(1.0e60)));
  EXPECT_TRUE(std::isnan(LEXF(std::numeric_limits<double>::infinity())));
}

TEST_F(Bisection, OnOneToOneAndAHalfRunsFivePassesToTheFifthMidpoint) {
  pass_trace trace;
  const double root = BISECTIONMETHOD(1.0, 1.5, trace.observer());
  EXPECT_EQ(trace.iterates, (std::vector<double>{1.25, 1.375, 1.3125, 1.28125, 1.265625}));
  EXPECT_EQ(trace.counters, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_SAME_DOUBLE(root, 1.265625);
  EXPECT_SAME_DOUBLE(BISECTIONMETHOD(1.0, 1.5), root);
}

TEST_F(Secant, OnOneToOneAndAHalfConvergesInFivePasses) {
  pass_trace trace;
  const double root = SECANTMETHOD(1.0, 1.5, trace.observer());
  std::vector<double> expected;
  const double reference_root = reference_model{}.secant(1.0, 1.5, &expected);
  ASSERT_EQ(trace.iterates.size(), 5u);
  EXPECT_EQ(trace.counters, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  const double approximately[] = {1.3287151, 1.2474948, 1.2700256, 1.2686661, 1.2686362};
  const char* pinned[] = {"1.3287151039371496", "1.2474948049283674", "1.270025642163559",
                          "1.268666141905646", "1.268636197767415"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_SAME_DOUBLE(trace.iterates[i], expected[i]);
    EXPECT_NEAR(trace.iterates[i], approximately[i], 5e-8);
    EXPECT_EQ(g17(trace.iterates[i]), pinned[i]);
  }
  EXPECT_SAME_DOUBLE(root, reference_root);
  EXPECT_SAME_DOUBLE(SECANTMETHOD(1.0, 1.5), root);
  EXPECT_LT(std::fabs(LEXF(root)), 4e-7) << "the last pass is the one that gets below 1E-4";
}

TEST_F(RootFinders, DisagreementOnOneToOneAndAHalfGivesTheSurveyCoordinates) {
  const double bisection = BISECTIONMETHOD(1.0, 1.5), secant = SECANTMETHOD(1.0, 1.5);
  using textio::extended;
  const double y = (abs(extended(bisection) - extended(secant)) * extended(100.0)).to_double();
  const double miles = (extended(30.0) * extended(y)).to_double();
  EXPECT_EQ(digits("%.15g", y), "0.301119776741499") << g17(y);
  EXPECT_EQ(digits("%.15g", miles), "9.03359330224496") << g17(miles);
  EXPECT_EQ(g17(y), "0.30111977674149859");
  EXPECT_EQ(g17(miles), "9.0335933022449577");
}

TEST_F(RootFinders, EqualTheReferenceModelOnRandomBrackets) {
  // The wrong model rounds the secant's partial product to double; the sweep must be able to
  // tell the two apart, or it would not show that the product keeps its working precision.
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> left(-8.0, 60.0), width(1e-5, 3.0);
  const reference_model right_model{}, wrong_model{true};
  int wrong_model_differs = 0;
  for (int i = 0; i < 4000; ++i) {
    const double x0 = left(random), x1 = x0 + width(random);
    SCOPED_TRACE(g17(x0) + " " + g17(x1));
    ASSERT_EQ(bits_of(BISECTIONMETHOD(x0, x1)),
              bits_of(reference_model::bisection(x0, x1, nullptr)));
    const double secant = SECANTMETHOD(x0, x1);
    ASSERT_EQ(bits_of(secant), bits_of(right_model.secant(x0, x1, nullptr)));
    if (bits_of(secant) != bits_of(wrong_model.secant(x0, x1, nullptr))) ++wrong_model_differs;
  }
  EXPECT_GT(wrong_model_differs, 0);
  std::printf("secant results changed by rounding the partial product: %d of 4000\n",
              wrong_model_differs);
}

// The smallest positive double at which f is exactly zero. 5 exp(-x^2) - 1 never vanishes (5 times
// a double is exact in the working precision and no double is 1/5) and near the sextic's roots its
// two rounded halves do not cancel exactly, so f's exact zeros are where the Gaussian factor has
// underflowed.
double first_exact_zero_of_f() {
  double nonzero = 400.0, zero = 440.0;
  EXPECT_NE(LEXF(nonzero), 0.0);
  EXPECT_EQ(LEXF(zero), 0.0);
  while (std::nextafter(nonzero, zero) != zero) {
    const double middle = nonzero + (zero - nonzero) / 2;
    (LEXF(middle) == 0.0 ? zero : nonzero) = middle;
  }
  return zero;
}

TEST_F(Bisection, StopsEarlyOnAZeroOfFANarrowBracketOrANaN) {
  const double zero_at = first_exact_zero_of_f();
  const double just_before = std::nextafter(zero_at, 0.0);
  std::printf("f is exactly zero from x = %.17g on\n", zero_at);
  // f < 0 all over [1, 1.00041], so every pass moves the left end to the midpoint.
  const auto midpoint = [](double a, double b) { return ((wp(a) + wp(b)) / wp(2.0)).to_double(); };
  const double wide_end = 1.00041, first_wide_midpoint = midpoint(1.0, wide_end);
  struct row {
    const char* name;
    double x0, x1;
    std::vector<double> midpoints;
  };
  const row rows[] = {
      {"midpoint is an exact zero", zero_at - 1.0, zero_at + 1.0, {zero_at}},
      {"midpoint just before the zero",
       just_before - 1.0,
       just_before + 1.0,
       {just_before, just_before + 0.5}},
      {"narrower than 0.0004", 1.0, 1.00039, {midpoint(1.0, 1.00039)}},
      {"just wider than 0.0004",
       1.0,
       wide_end,
       {first_wide_midpoint, midpoint(first_wide_midpoint, wide_end)}},
      {"f underflows in the third pass", 0.0, 500.0, {250.0, 375.0, 437.5}},
      {"f underflows in the first pass", -1000.0, 0.0, {-500.0}},
      {"f is not a number", 0.0, 2e60, {1e60}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    pass_trace trace;
    const double root = BISECTIONMETHOD(r.x0, r.x1, trace.observer());
    EXPECT_EQ(trace.iterates, r.midpoints);
    EXPECT_SAME_DOUBLE(root, r.midpoints.back());
  }
}

TEST_F(Bisection, NaNProductMovesTheLeftEnd) {
  // f(3e51) is not a number (x^6 overflows and meets a zero factor); f(2e51) is a zero.
  ASSERT_TRUE(std::isnan(LEXF(3e51)));
  ASSERT_EQ(LEXF(2e51), 0.0);
  pass_trace trace;
  (void)BISECTIONMETHOD(3e51, 1e51, trace.observer());
  ASSERT_EQ(trace.arrays.size(), 1u);
  EXPECT_EQ(trace.arrays[0], (std::array<double, 3>{2e51, 1e51, 2e51}));
}

TEST_F(Secant, EqualFunctionValuesDivideByZero) {
  // f is flat to the last bit near 0 (f(1e-300) = f(0)) and zero beyond 431.63.
  const double inf = std::numeric_limits<double>::infinity();
  struct row {
    double x0, x1;
    double expected;  // NaN: a NaN with a clear sign bit
  };
  const row rows[] = {
      {0.0, 1e-300, -inf},
      {1e-300, 0.0, inf},
      {500.0, 600.0, std::nan("")},
      {1.25, 1.25, std::nan("")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(g17(r.x0) + " " + g17(r.x1));
    pass_trace trace;
    const double root = SECANTMETHOD(r.x0, r.x1, trace.observer());
    EXPECT_EQ(trace.counters.size(), 1u) << "f of the new iterate is not a number";
    if (std::isnan(r.expected)) {
      EXPECT_TRUE(std::isnan(root));
      EXPECT_FALSE(std::signbit(root)) << "the negation clears the default NaN's sign";
    } else {
      EXPECT_SAME_DOUBLE(root, r.expected);
    }
  }
}

TEST_F(Secant, ExchangesSoTheSmallerValueComesSecond) {
  // |f(1.5)| < |f(1.0)|: no exchange, so starting from the other order must exchange and give
  // the same iterates.
  pass_trace forward, backward;
  (void)SECANTMETHOD(1.0, 1.5, forward.observer());
  (void)SECANTMETHOD(1.5, 1.0, backward.observer());
  EXPECT_EQ(forward.iterates, backward.iterates);
  // A NaN value of f at the first point exchanges too: after one pass XN(0) holds the old XN(1),
  // which is then 1e60.
  ASSERT_TRUE(std::isnan(LEXF(1e60)));
  pass_trace nan_first;
  (void)SECANTMETHOD(1e60, 1.0, nan_first.observer());
  ASSERT_EQ(nan_first.arrays.size(), 1u);
  EXPECT_EQ(nan_first.arrays[0][0], 1e60);
}

TEST_F(Secant, StopsAtTheFirstIterateBelowTheTolerance) {
  pass_trace trace;
  const double root = SECANTMETHOD(1.2686, 1.26870, trace.observer());
  ASSERT_EQ(trace.iterates.size(), 1u);
  EXPECT_LT(std::fabs(LEXF(root)), TOLERANCE);
}

}  // namespace
}  // namespace survey
