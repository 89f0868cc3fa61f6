// process_bench.cpp — the whole-process cost of a scripted seven-location run, beside the floor
// program that reads the same input and makes the same writes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/in_process_run.h"
#include "support/private_dir.h"
#include "support/survey_texts.h"
namespace {

const char* const seven_answers = test_texts::seven_location_answers;

// The benchmarks' TMPDIR and their answers file, removed when the benchmarks end.
struct scratch {
  host_fixtures::private_dir made;
  std::string dir = made.path();
  std::string input;
  scratch() {
    input = dir + "/answers.txt";
    FILE* f = std::fopen(input.c_str(), "wb");
    std::fputs(seven_answers, f);
    std::fclose(f);
  }
};

const scratch& place() {
  static const scratch s;
  return s;
}

// Runs a program with the answers on standard input and its output into a file; returns the
// exit status and the size of what it wrote.
int run(const std::vector<std::string>& argv, std::size_t* console_bytes) {
  const std::string out = place().dir + "/console.out";
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", place().dir.c_str(), 1);
    int in = open(place().input.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(o, 1);
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (console_bytes != nullptr) {
    FILE* f = std::fopen(out.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    *console_bytes = static_cast<std::size_t>(std::ftell(f));
    std::fclose(f);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::size_t coords_bytes() {
  FILE* f = std::fopen((place().dir + "/coords.dat").c_str(), "rb");
  if (f == nullptr) return 0;
  std::fseek(f, 0, SEEK_END);
  const auto n = static_cast<std::size_t>(std::ftell(f));
  std::fclose(f);
  return n;
}

void BM_SurveySevenLocations(benchmark::State& state) {
  std::size_t console = 0;
  if (run({SURVEY_BINARY}, &console) != 0 || coords_bytes() == 0) {
    state.SkipWithError("the scripted run did not complete");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(run({SURVEY_BINARY}, nullptr));
  state.counters["console_bytes"] = static_cast<double>(console);
}
BENCHMARK(BM_SurveySevenLocations)->Unit(benchmark::kMicrosecond);

// The floor's command line: the coordinate file's size, then the size of each write the program
// makes to standard output (the console is written out record by record), taken from the same
// run on the in-memory host. Empty when that run does not match the real one just made.
std::vector<std::string> floor_command(std::size_t console_bytes) {
  textio::testing_support::in_process_run same(seven_answers);
  if (same.run() != 0 || same.console().size() != console_bytes ||
      same.coords().value_or("").size() != coords_bytes())
    return {};
  std::vector<std::string> command = {SURVEY_FLOOR_BINARY, std::to_string(coords_bytes())};
  for (const std::size_t n : same.host.output_writes)
    command.push_back(std::to_string(n));
  return command;
}

void BM_FloorProgram(benchmark::State& state) {
  std::size_t console = 0;
  run({SURVEY_BINARY}, &console);
  const std::vector<std::string> floor = floor_command(console);
  if (floor.empty()) {
    state.SkipWithError("the in-memory run differs from the real one");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(run(floor, nullptr));
  state.counters["console_writes"] = static_cast<double>(floor.size() - 2);
}
BENCHMARK(BM_FloorProgram)->Unit(benchmark::kMicrosecond);

double seconds_of_run(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  run(argv, nullptr);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both programs in the same loop, one after the other, so the ratio sees the same machine state.
void BM_SurveyOverFloor(benchmark::State& state) {
  std::size_t console = 0;
  if (run({SURVEY_BINARY}, &console) != 0) {
    state.SkipWithError("the scripted run did not complete");
    return;
  }
  const std::vector<std::string> floor = floor_command(console);
  if (floor.empty()) {
    state.SkipWithError("the in-memory run differs from the real one");
    return;
  }
  double survey_seconds = 0, floor_seconds = 0;
  std::vector<double> pair_ratios;
  for (auto _ : state) {
    const double survey_run = seconds_of_run({SURVEY_BINARY});
    const double floor_run = seconds_of_run(floor);
    survey_seconds += survey_run;
    floor_seconds += floor_run;
    pair_ratios.push_back(survey_run / floor_run);
  }
  state.counters["survey_us"] = 1e6 * survey_seconds / static_cast<double>(state.iterations());
  state.counters["floor_us"] = 1e6 * floor_seconds / static_cast<double>(state.iterations());
  state.counters["ratio"] = survey_seconds / floor_seconds;
  // On a shared machine a few pairs catch another job's burst; the median pair does not.
  std::nth_element(pair_ratios.begin(), pair_ratios.begin() + pair_ratios.size() / 2,
                   pair_ratios.end());
  state.counters["median_ratio"] = pair_ratios[pair_ratios.size() / 2];
}
BENCHMARK(BM_SurveyOverFloor)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The whole program with a first answer line of 200 MB fed through a pipe: the peak resident
// memory of the survey process itself.
void BM_WholeProgramHugeLine(benchmark::State& state) {
  const std::size_t filler = std::size_t{200} << 20;
  long peak_kib = 0;
  int exit_status = -1;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("TMPDIR", place().dir.c_str(), 1);
      dup2(fds[0], 0);
      close(fds[0]);
      close(fds[1]);
      const int null_out = open("/dev/null", O_WRONLY);
      dup2(null_out, 1);
      execl(SURVEY_BINARY, SURVEY_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    std::signal(SIGPIPE, SIG_IGN);
    // "n," answers the first prompt; the rest of that line is skipped, then the scripted answers.
    const std::string head = "n,";
    std::string block(1 << 16, ' ');
    for (std::size_t i = 0; i < block.size(); i += 8)
      block[i] = 'x';
    bool ok = write(fds[1], head.data(), head.size()) == static_cast<ssize_t>(head.size());
    for (std::size_t sent = 0; ok && sent < filler; sent += block.size())
      ok = write(fds[1], block.data(), block.size()) == static_cast<ssize_t>(block.size());
    const std::string rest = std::string("\n1.125 2.375\n") + (seven_answers + 14);
    ok = ok && write(fds[1], rest.data(), rest.size()) == static_cast<ssize_t>(rest.size());
    close(fds[1]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    peak_kib = usage.ru_maxrss;
    exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!ok || exit_status != 0) {
      state.SkipWithError("the run with the huge line did not complete");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * filler));
  state.counters["peak_rss_kib"] = static_cast<double>(peak_kib);
}
BENCHMARK(BM_WholeProgramHugeLine)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
