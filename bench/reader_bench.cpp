// reader_bench.cpp — console reader speed on redirected input: numbers per second next to strtod
// on the same text, bytes per second skipped at the end of a long line, and the memory a single
// line of hundreds of megabytes takes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/platform_double.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"
#include "textio/statements/console_reader.h"
#include "textio/statements/record_writer.h"
#include "textio/units/units.h"

namespace {

using namespace textio;

// A fresh run on the given host.
class installed_input {
 public:
  // The run_context is built on the given platform and lives exactly as long as this object; the
  // benchmarks make their begin_read and end_read calls only while one is in scope.
  explicit installed_input(platform& p) : run_(p) {}

 private:
  run_context run_;
};

// Standard input of one endless-looking line, produced block by block and never stored: "1 ",
// then filler up to the given length, then CR LF.
class generated_line : public memory_platform {
 public:
  explicit generated_line(std::size_t length) : length_(length) {}

  // Fills at most n bytes per call from byte_at, so memory stays at one caller buffer whatever the
  // length; once position_ reaches length_ + 2 every further call returns a count of 0.
  io_result read(handle, void* buf, std::size_t n) override {
    auto* bytes = static_cast<char*>(buf);
    std::size_t put = 0;
    while (put < n && position_ < length_ + 2) {
      bytes[put++] = byte_at(position_++);
    }
    return {static_cast<std::int64_t>(put), failure::none};
  }

 private:
  // For length 10: index 0 is '1', indexes 1 and 8 are spaces (i % 7 == 1), 2 to 7 and 9 are 'x',
  // 10 is CR and 11 is LF, so the line's first item is 1 followed by a space.
  char byte_at(std::size_t i) const {
    if (i == 0) return '1';
    if (i == length_) return '\r';
    if (i == length_ + 1) return '\n';
    return i % 7 == 1 ? ' ' : 'x';
  }
  std::size_t length_;
  std::size_t position_ = 0;
};

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Runs first, before any other benchmark has grown the process.
void BM_ReaderHugeLineMemory(benchmark::State& state) {
  // state.range(0) counts megabytes: the Arg of 200 gives 200 << 20 = 209,715,200 bytes of line.
  const std::size_t length = static_cast<std::size_t>(state.range(0)) << 20;
  long before = 0, after = 0;
  for (auto _ : state) {
    generated_line input(length);
    installed_input installed(input);
    // Peak RSS is sampled after the input and run are built and again after the read; ru_maxrss is
    // a high-water mark, so after minus before is what the read and skip added.
    before = peak_rss_kib();
    double x = 0.0;
    begin_read();
    read_real_item(x);
    const status s = end_read();
    after = peak_rss_kib();
    // Besides the status, x must be exactly 1.0, the line's first item.
    if (s != st::ok || x != 1.0) {
      state.SkipWithError("the huge line was not read");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
  state.counters["peak_rss_kib_before"] = static_cast<double>(before);
  state.counters["peak_rss_kib_after"] = static_cast<double>(after);
}
BENCHMARK(BM_ReaderHugeLineMemory)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

// Lines of three numbers of at most five digits, so strtod's nearest values are the reader's too.
std::string number_lines(int lines) {
  std::mt19937 gen(42);
  std::uniform_int_distribution<int> value(-99999, 99999);
  std::uniform_int_distribution<int> point(0, 4);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    for (int item = 0; item < 3; ++item) {
      const int v = value(gen);
      const int decimals = point(gen);
      // For v = -7 and decimals = 3: digits "7" gets 3 + 1 - 1 = 3 zeros in front, giving "0007",
      // then a point 3 from the end, "0.007", written as "-0.007"; padding to decimals + 1 digits
      // keeps a digit before the point.
      int scale = 1;
      for (int d = 0; d < decimals; ++d)
        scale *= 10;
      std::string digits = std::to_string(std::abs(v));
      if (decimals > 0) {
        digits.insert(0, static_cast<std::size_t>(std::max(0, decimals + 1 - int(digits.size()))),
                      '0');
        digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
      }
      text += v < 0 ? "-" + digits : digits;
      // Each line ends in CR LF, which strtod skips as white space before the next number.
      text += item < 2 ? " " : "\r\n";
    }
  }
  return text;
}

constexpr int bench_lines = 100000;

// One begin_read and end_read pair per line reads its three items; a status other than st::ok
// returns an empty vector, which then fails the comparison in BM_ReaderNumbers.
std::vector<double> read_with_reader(const std::string& text, int lines) {
  memory_platform input;
  input.input = text;
  installed_input installed(input);
  std::vector<double> values(static_cast<std::size_t>(lines) * 3);
  for (int i = 0; i < lines; ++i) {
    double* v = &values[static_cast<std::size_t>(i) * 3];
    begin_read();
    read_real_item(v[0]);
    read_real_item(v[1]);
    read_real_item(v[2]);
    if (end_read() != st::ok) return {};
  }
  return values;
}

std::vector<double> read_with_strtod(const std::string& text) {
  std::vector<double> values;
  const char* p = text.c_str();
  char* end = nullptr;
  // Stops when strtod consumes nothing, which happens once only trailing white space and the
  // terminating NUL remain, so every number in the text is collected.
  for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
    values.push_back(v);
    p = end;
  }
  return values;
}

void BM_ReaderNumbers(benchmark::State& state) {
  const std::string text = number_lines(bench_lines);
  // Vector equality compares element by element with double ==, so one value rounded differently
  // by the reader skips the benchmark.
  if (read_with_reader(text, bench_lines) != read_with_strtod(text)) {
    state.SkipWithError("reader and strtod disagree");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(read_with_reader(text, bench_lines));
  state.SetItemsProcessed(state.iterations() * bench_lines * 3);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReaderNumbers)->Unit(benchmark::kMillisecond);

void BM_StrtodSameText(benchmark::State& state) {
  const std::string text = number_lines(bench_lines);
  // bench_lines * 3u keeps the comparison with size() unsigned.
  if (read_with_strtod(text).size() != bench_lines * 3u) {
    state.SkipWithError("strtod did not read every number");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(read_with_strtod(text));
  state.SetItemsProcessed(state.iterations() * bench_lines * 3);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrtodSameText)->Unit(benchmark::kMillisecond);

// One value at the start of a 64 MB line; the rest of the line is skipped by end_read.
void BM_ReaderSkipLongLine(benchmark::State& state) {
  const std::size_t length = std::size_t{64} << 20;
  std::string text = "7 " + std::string(length, 'x');
  for (std::size_t i = 2; i < text.size(); i += 7)
    text[i] = ' ';
  // The text is "7 ", then 64 MiB of filler with a space at every seventh index from 2, then CR LF
  // and a second line holding 8; reading 8 afterwards shows end_read stopped exactly at the next
  // line.
  text += "\r\n8\r\n";
  for (auto _ : state) {
    // Copying the 64 MiB text into a fresh memory_platform happens with timing paused, so each
    // iteration times only the first read and the skip.
    state.PauseTiming();
    auto input = std::make_unique<memory_platform>();
    input->input = text;
    {
      installed_input installed(*input);
      double a = 0, b = 0;
      state.ResumeTiming();
      begin_read();
      read_real_item(a);
      const status s = end_read();
      // The second read only checks the result, so timing pauses before it.
      state.PauseTiming();
      begin_read();
      read_real_item(b);
      if (s != st::ok || end_read() != st::ok || a != 7.0 || b != 8.0) {
        state.SkipWithError("the line after the long one was not reached");
        return;
      }
    }
    // The inner scope has already ended the installed_input before the platform it was built on is
    // freed, and both happen with timing paused.
    input.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReaderSkipLongLine)->Unit(benchmark::kMillisecond);

}  // namespace
