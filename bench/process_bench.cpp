// process_bench.cpp — the whole-process cost of a scripted seven-location run, beside the floor
// program that reads the same input and writes the same number of bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char seven_answers[] =
    "n\n1.125 2.375\n"
    "y\n1.26864 0.5 2.0\n"
    "Y\n0.00004 -1.2686 1.2686\n"
    "n\n-1.2686 -2.0\n"
    "y\n2.5 2.5 3.0\n"
    "yes\n-1.2686, -2.0, -0.5\n"
    "no\n2.5, 2.0\n";

struct scratch {
  std::string dir;
  std::string input;
  scratch() {
    char templ[] = "/tmp/survey-bench-XXXXXX";
    if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp");
    dir = templ;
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

void BM_FloorProgram(benchmark::State& state) {
  std::size_t console = 0;
  run({SURVEY_BINARY}, &console);
  const std::string console_arg = std::to_string(console);
  const std::string file_arg = std::to_string(coords_bytes());
  for (auto _ : state)
    benchmark::DoNotOptimize(run({SURVEY_FLOOR_BINARY, console_arg, file_arg}, nullptr));
}
BENCHMARK(BM_FloorProgram)->Unit(benchmark::kMicrosecond);

}  // namespace
