// syscall_test.cpp — the system calls of a real seven-location run, watched with strace: one write
// per console record, one write for the whole coordinate file at its close, standard input read
// in blocks of at most 8192 bytes, nothing on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

const std::string seven_answers = test_texts::seven_location_answers;

// Console records of one location: the two prompts, the two lines of x0 and x1 (the one-sided
// statement is split at 80 columns into two records), the progress line, "Complete!" and two
// empty records.
constexpr int records_per_location = 8;
constexpr int locations = 7;
// After the locations: the closing message, the stop's line end, the three pause texts.
constexpr int writes_after_the_locations = 1 + 1 + 3;
constexpr long largest_input_block = 8192;

const char strace_program[] = "/usr/bin/strace";

struct traced_call {
  std::string name;
  long fd = -1;     // first argument, when it is a number (not for AT_FDCWD)
  long count = -1;  // last argument, when it is a number
  long result = -1;
  std::string path;  // openat's file name, relative to fd (or to the working directory)
};

// Lines of `strace -f`: "PID name(args) = result", unfinished and resumed calls left aside.
std::vector<traced_call> parse_trace(const std::string& path) {
  static const std::regex line(R"(^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(-?\d+))");
  static const std::regex leading_fd(R"(^(\d+),)");
  static const std::regex trailing_count(R"(, (\d+)$)");
  static const std::regex quoted_path(R"re(^(?:AT_FDCWD|\d+), "([^"]*)")re");
  std::vector<traced_call> calls;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (!std::regex_search(text, m, line)) continue;
    traced_call c;
    c.name = m[1];
    const std::string args = m[2];
    c.result = std::stol(m[3]);
    std::smatch a;
    if (std::regex_search(args, a, leading_fd)) c.fd = std::stol(a[1]);
    if (std::regex_search(args, a, trailing_count)) c.count = std::stol(a[1]);
    if (std::regex_search(args, a, quoted_path)) c.path = a[1];
    calls.push_back(c);
  }
  return calls;
}

// Runs a program with stdin from a file, stdout and stderr into files; returns the exit status.
int run_with_files(const std::vector<std::string>& argv, const private_dir& dir) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", dir.path().c_str(), 1);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int in = open(dir.file("answers.txt").c_str(), O_RDONLY);
    const int out = open(dir.file("console.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(dir.file("errors.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether strace is there and may trace a child here (ptrace can be denied in containers).
bool strace_works(const private_dir& dir) {
  if (access(strace_program, X_OK) != 0) return false;
  write_file(dir.file("answers.txt"), "");
  return run_with_files({strace_program, "-o", dir.file("probe.trace"), "/bin/true"}, dir) == 0 &&
         !parse_trace(dir.file("probe.trace")).empty();
}

TEST(SystemCalls, OneWritePerConsoleRecordOneForTheFileAndBoundedInputReads) {
  private_dir dir;
  if (!strace_works(dir))
    GTEST_SKIP()
        << "strace is missing or may not trace here (ptrace denied); system calls unchecked";
  write_file(dir.file("answers.txt"), seven_answers);
  const std::string trace = dir.file("survey.trace");
  const int status = run_with_files(
      {strace_program, "-f", "-qq", "-s", "0", "-e",
       "trace=read,write,openat,open,close,lseek,ftruncate,unlink", "-o", trace, SURVEY_BINARY},
      dir);
  ASSERT_EQ(status, 0) << read_file(dir.file("console.out"));

  const std::vector<traced_call> calls = parse_trace(trace);
  const std::string coords_path = dir.file("coords.dat");
  // The file is opened by its name in its directory, relative to a descriptor of that directory.
  long directory_fd = -1, coords_fd = -1;
  int console_writes = 0, file_writes = 0, error_writes = 0, input_reads = 0;
  long file_bytes = 0;
  for (const traced_call& c : calls) {
    if (c.name == "openat" && c.fd == -1 && c.path == dir.path() && c.result >= 0)
      directory_fd = c.result;
    if (c.name == "openat" && directory_fd >= 0 && c.fd == directory_fd && c.path == "coords.dat" &&
        c.result >= 0)
      coords_fd = c.result;
    if (c.name == "close" && c.fd == coords_fd) coords_fd = -1;
    if (c.name == "close" && c.fd == directory_fd) directory_fd = -1;
    if (c.name == "write" && c.fd == 1) ++console_writes;
    if (c.name == "write" && c.fd == 2) ++error_writes;
    if (c.name == "write" && coords_fd >= 0 && c.fd == coords_fd) {
      ++file_writes;
      file_bytes += c.result;
    }
    if (c.name == "read" && c.fd == 0) {
      ++input_reads;
      EXPECT_LE(c.count, largest_input_block) << "one read asked for more than a block";
    }
  }
  EXPECT_EQ(console_writes, locations * records_per_location + writes_after_the_locations);
  EXPECT_EQ(file_writes, 1);
  EXPECT_EQ(file_bytes, static_cast<long>(read_file(coords_path).size()));
  EXPECT_GE(input_reads, 1);
  EXPECT_EQ(error_writes, 0);
  EXPECT_EQ(read_file(dir.file("errors.out")), "");
}

}  // namespace
}  // namespace e2e
