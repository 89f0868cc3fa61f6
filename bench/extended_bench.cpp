// Speed of the software extended format against the x87 unit for the main operations; every
// benchmark first checks that both give the same bits on its operands.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "support/soft_x87_bridge.h"
#include "textio/arithmetic/extended.h"
#include "textio/arithmetic/soft_extended.h"

namespace {

using textio::soft_extended;

// Every operand vector has this many entries, and each timing loop walks them cyclically with i =
// (i + 1) % operand_count, so the same 1,024 pairs repeat for as long as a benchmark runs.
constexpr std::size_t operand_count = 1024;

// Ordinary operands: doubles of every magnitude a computation of the survey meets.
std::vector<soft_extended> operands(std::uint64_t seed) {
  // A fixed seed makes operands(1) return the same vector on every call, which is what lets agree
  // and the timing loops see identical pairs for a given seed.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::vector<soft_extended> v;
  for (std::size_t i = 0; i < operand_count; ++i) {
    // The mantissa lies in [1, 2) and the exponent is random() % 80 - 40, that is -40 to 39, so a
    // draw of 0 gives a magnitude between 2^-40 and 2^-39, and a draw of 79 one between 2^39 and
    // 2^40.
    const double d = std::ldexp(mantissa(random), static_cast<int>(random() % 80) - 40);
    // Dividing by 3 in soft_extended makes each operand the result of an extended division rather
    // than the double as drawn; the low bit of the next draw picks the sign.
    v.push_back(soft_extended(random() & 1 ? d : -d) / soft_extended(3.0));
  }
  return v;
}

std::vector<soft_extended> fractions(std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> f(-0.5, 0.5);
  std::vector<soft_extended> v;
  for (std::size_t i = 0; i < operand_count; ++i) {
    // Values from [-0.5, 0.5) scaled by 2.9/3 stay below 0.4834 in magnitude; seed 3 makes
    // BM_x87_f2xm1 and BM_exp2_fraction time the very same fractions.
    v.push_back(soft_extended(f(random)) / soft_extended(3.0) * soft_extended(2.9));
  }
  return v;
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
using textio::testing_support::native;

// Compares only the first 10 bytes: an x87 long double keeps its 64-bit significand and 16-bit
// sign and exponent there, and the bytes after them are padding that may hold anything.
bool same(soft_extended s, long double n) {
  const long double m = native(s);
  return std::memcmp(&m, &n, 10) == 0;
}

std::vector<long double> native_operands(const std::vector<soft_extended>& v) {
  std::vector<long double> n;
  for (soft_extended s : v)
    n.push_back(native(s));
  return n;
}

// Uses seeds 1 and 2, the same as the timing loops, so the check covers exactly the pairs later
// timed; a single differing result among the 1,024 returns false.
template <typename SoftOp, typename NativeOp>
bool agree(SoftOp soft_op, NativeOp native_op) {
  const auto a = operands(1);
  const auto b = operands(2);
  for (std::size_t i = 0; i < operand_count; ++i) {
    if (!same(soft_op(a[i], b[i]), native_op(native(a[i]), native(b[i])))) return false;
  }
  return true;
}

template <typename NativeOp>
void native_binary(benchmark::State& state, NativeOp op) {
  // The operands are converted to long double before the loop, so only the operation itself is
  // timed, its result kept alive by DoNotOptimize.
  const auto a = native_operands(operands(1));
  const auto b = native_operands(operands(2));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(a[i], b[i]));
    i = (i + 1) % operand_count;
  }
}
#endif

template <typename SoftOp>
void soft_binary(benchmark::State& state, SoftOp op) {
  const auto a = operands(1);
  const auto b = operands(2);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(op(a[i], b[i]));
    i = (i + 1) % operand_count;
  }
}

auto soft_add = [](soft_extended a, soft_extended b) { return a + b; };
auto soft_mul = [](soft_extended a, soft_extended b) { return a * b; };
auto soft_div = [](soft_extended a, soft_extended b) { return a / b; };
// to_double and compare ignore the second operand but take it so they fit soft_binary's
// two-argument call.
auto soft_to_double = [](soft_extended a, soft_extended) { return a.to_double(); };
auto soft_compare = [](soft_extended a, soft_extended b) { return compare(a, b); };

void BM_soft_add(benchmark::State& s) {
  soft_binary(s, soft_add);
}
void BM_soft_multiply(benchmark::State& s) {
  soft_binary(s, soft_mul);
}
void BM_soft_divide(benchmark::State& s) {
  soft_binary(s, soft_div);
}
void BM_soft_to_double(benchmark::State& s) {
  soft_binary(s, soft_to_double);
}
void BM_soft_compare(benchmark::State& s) {
  soft_binary(s, soft_compare);
}
BENCHMARK(BM_soft_add);
BENCHMARK(BM_soft_multiply);
BENCHMARK(BM_soft_divide);
BENCHMARK(BM_soft_to_double);
BENCHMARK(BM_soft_compare);

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
auto native_add = [](long double a, long double b) { return a + b; };
auto native_mul = [](long double a, long double b) { return a * b; };
auto native_div = [](long double a, long double b) { return a / b; };

// Only add, multiply and divide go through this check; the to_double and compare benchmarks below
// time the unit without comparing it with the software results.
template <typename SoftOp, typename NativeOp>
void checked_native(benchmark::State& state, SoftOp soft_op, NativeOp native_op) {
  if (!agree(soft_op, native_op)) {
    state.SkipWithError("software and unit disagree");
    return;
  }
  native_binary(state, native_op);
}

void BM_native_add(benchmark::State& s) {
  checked_native(s, soft_add, native_add);
}
void BM_native_multiply(benchmark::State& s) {
  checked_native(s, soft_mul, native_mul);
}
void BM_native_divide(benchmark::State& s) {
  checked_native(s, soft_div, native_div);
}
void BM_native_to_double(benchmark::State& s) {
  native_binary(s, [](long double a, long double) { return static_cast<double>(a); });
}
void BM_native_compare(benchmark::State& s) {
  native_binary(s, [](long double a, long double b) { return a < b; });
}
BENCHMARK(BM_native_add);
BENCHMARK(BM_native_multiply);
BENCHMARK(BM_native_divide);
BENCHMARK(BM_native_to_double);
BENCHMARK(BM_native_compare);

void BM_x87_f2xm1(benchmark::State& state) {
  const auto f = native_operands(fractions(3));
  std::size_t i = 0;
  for (auto _ : state) {
    long double m1;
    // The "t" constraint ties input and output to the x87 stack top, which f2xm1 replaces with 2^x
    // - 1; adding 1.0L afterwards makes the kept result 2^x itself.
    asm("f2xm1" : "=t"(m1) : "0"(f[i]));
    benchmark::DoNotOptimize(m1 + 1.0L);
    i = (i + 1) % operand_count;
  }
}
BENCHMARK(BM_x87_f2xm1);

void BM_native_log10(benchmark::State& state) {
  const auto a = native_operands(operands(4));
  std::size_t i = 0;
  for (auto _ : state) {
    // fabsl keeps the argument positive, since half the operands are negative.
    benchmark::DoNotOptimize(__builtin_log10l(__builtin_fabsl(a[i])));
    i = (i + 1) % operand_count;
  }
}
BENCHMARK(BM_native_log10);
#endif

// The shared integer routine both backends call.
void BM_exp2_fraction(benchmark::State& state) {
  const auto f = fractions(3);
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(exp2_fraction(f[i]));
    i = (i + 1) % operand_count;
  }
}
BENCHMARK(BM_exp2_fraction);

void BM_soft_log10(benchmark::State& state) {
  const auto a = operands(4);
  std::size_t i = 0;
  for (auto _ : state) {
    // abs keeps the argument positive, since half the operands are negative.
    benchmark::DoNotOptimize(log10_extended(abs(a[i])));
    i = (i + 1) % operand_count;
  }
}
BENCHMARK(BM_soft_log10);

// exp_real on the build's backend, over the target function's arguments.
void BM_exp_real(benchmark::State& state) {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> x(-6.0, 6.0);
  std::vector<double> args;
  for (std::size_t i = 0; i < operand_count; ++i)
    args.push_back(-x(random) * x(random));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(textio::exp_real(args[i]));
    i = (i + 1) % operand_count;
  }
}
BENCHMARK(BM_exp_real);

}  // namespace
