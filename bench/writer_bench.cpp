// Real fields per second: format_real_field next to snprintf("%.15E") on the same seeded values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "textio/fields/real_field.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/record_writer.h"

namespace {

// A few thousand values across the ranges the program writes and far beyond them.
const std::vector<double>& sample_values() {
  static const std::vector<double> values = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> small_exponent(-6, 16);
    std::uniform_int_distribution<int> any_exponent(-320, 307);
    std::vector<double> v;
    for (int i = 0; i < 4096; ++i) {
      // One value in four takes an exponent anywhere in -320 to 307, reaching subnormals near
      // 1e-320 and values near 1e308; the rest stay in -6 to 16, and every third value is negated.
      const int e = (i % 4 == 0) ? any_exponent(rng) : small_exponent(rng);
      const double x = mantissa(rng) * std::pow(10.0, e);
      v.push_back((i % 3 == 0) ? -x : x);
    }
    return v;
  }();
  return values;
}

// The benchmark only times a formatter whose output is right.
bool fields_check_out() {
  struct row {
    double value;
    const char* field;
  };
  // Each expected field is real_field_width characters compared with memcmp, with no terminator;
  // -0.004 shows the D exponent form with three exponent digits, and the largest double an
  // exponent of +309.
  const row rows[] = {
      {1.5, "    1.50000000000000     "},
      {-0.004, "  -0.400000000000000D-002"},
      {0.1000004999999996, "   0.100000499999999     "},
      {1.7976931348623157e308, "   0.179769313486232D+309"},
  };
  for (const row& r : rows) {
    // The buffer is exactly one field wide, leaving no room for a terminating NUL.
    char field[textio::real_field_width];
    textio::format_real_field(r.value, field);
    if (std::memcmp(field, r.field, textio::real_field_width) != 0) return false;
  }
  return true;
}

void BM_format_real_field(benchmark::State& state) {
  // The check runs once, before timing, so a wrong formatter skips the benchmark instead of being
  // measured.
  if (!fields_check_out()) {
    state.SkipWithError("format_real_field gives wrong fields");
    return;
  }
  const std::vector<double>& values = sample_values();
  char field[textio::real_field_width];
  std::size_t i = 0;
  for (auto _ : state) {
    textio::format_real_field(values[i], field);
    benchmark::DoNotOptimize(field);
    i = (i + 1) % values.size();
  }
  // One field is formatted per iteration, so items per second equals fields per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_format_real_field);

void BM_snprintf_15E(benchmark::State& state) {
  char check[32];
  // One known value guards against a library whose %.15E text differs, for example in exponent
  // digits: 1.5 must give exactly 1.500000000000000E+00.
  std::snprintf(check, sizeof check, "%.15E", 1.5);
  if (std::strcmp(check, "1.500000000000000E+00") != 0) {
    state.SkipWithError("snprintf gives an unexpected text");
    return;
  }
  const std::vector<double>& values = sample_values();
  char text[32];
  std::size_t i = 0;
  for (auto _ : state) {
    // The same 4,096 values are cycled as in BM_format_real_field, so both rows format identical
    // inputs.
    std::snprintf(text, sizeof text, "%.15E", values[i]);
    benchmark::DoNotOptimize(text);
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_snprintf_15E);

}  // namespace
