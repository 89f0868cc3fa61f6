// check_bench.cpp — survey-check judging a class of 1,000 hand-ins (each with its kept answers,
// replayed, and a feedback page with its map), beside the built survey run 1,000 times as
// processes on the same answers: checking should cost no more than running.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/private_dir.h"

namespace {

constexpr int CLASS_SIZE = 1000;

// The right answers of the README's table, as a student keeps them.
constexpr char ANSWERS[] =
    "n\n-3.000000 -1.613647\ny\n-1.613647 -3.000000 -1.613153\n"
    "y\n-1.613153 -1.613647 -1.268636\ny\n-1.268636 -1.613153 1.268636\n"
    "y\n1.268636 -1.268636 3.141301\ny\n3.141301 1.268636 3.141792\n"
    "y\n3.141792 3.141301 54.365636\n";

void write_file(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string read_file(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char block[4096];
  for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
    bytes.append(block, n);
  std::fclose(f);
  return bytes;
}

// Runs a program with standard input from a file and standard output to /dev/null, TMPDIR set;
// returns its exit status.
int run(const std::vector<std::string>& argv, const std::string& input, const std::string& tmpdir) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", tmpdir.c_str(), 1);
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A class of CLASS_SIZE students, each with the coords.dat the real program wrote for the answers
// and the answers themselves.
struct class_folder {
  host_fixtures::private_dir made;
  std::string dir = made.path();
  std::string answers = dir + "/answers.txt";
  std::string hand_ins = dir + "/class";
  bool ready = false;
  class_folder() {
    write_file(answers, ANSWERS);
    if (run({SURVEY_BINARY}, answers, dir) != 0) return;
    const std::string coords = read_file(dir + "/coords.dat");
    mkdir(hand_ins.c_str(), 0700);
    for (int i = 0; i < CLASS_SIZE; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/Student %04d", i);
      const std::string student = hand_ins + name;
      mkdir(student.c_str(), 0700);
      write_file(student + "/coords.dat", coords);
      write_file(student + "/answers.txt", ANSWERS);
    }
    ready = !coords.empty();
  }
};

const class_folder& place() {
  static const class_folder c;
  return c;
}

double seconds(void (*work)()) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool checked_ok = true;

void check_class() {
  const std::string out = place().dir + "/report";
  checked_ok =
      run({SURVEY_CHECK_BINARY, place().hand_ins, "-o", out}, "/dev/null", place().dir) == 0 &&
      read_file(out + "/report.csv").find("Student 0999,right,7,7,yes,") != std::string::npos;
}

void run_survey_class_size_times() {
  for (int i = 0; i < CLASS_SIZE; ++i)
    run({SURVEY_BINARY}, place().answers, place().dir);
}

// Both in the same loop, one after the other, so the ratio sees the same machine state.
void BM_CheckClassOverRunningIt(benchmark::State& state) {
  if (!place().ready) {
    state.SkipWithError("the scripted run did not complete");
    return;
  }
  double check_seconds = 0, survey_seconds = 0;
  for (auto _ : state) {
    check_seconds += seconds(check_class);
    if (!checked_ok) {
      state.SkipWithError("survey-check did not judge the class right");
      return;
    }
    survey_seconds += seconds(run_survey_class_size_times);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["check_ms"] = 1e3 * check_seconds / n;
  state.counters["survey_ms"] = 1e3 * survey_seconds / n;
  state.counters["ratio"] = check_seconds / survey_seconds;
}
BENCHMARK(BM_CheckClassOverRunningIt)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
