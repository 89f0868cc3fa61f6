// The same digits from every build: complete runs and failing runs of this build's program and of
// a second build (named by SURVEY_SECOND_BINARY, e.g. one with the software backend forced, or a
// cross build run under the emulator named by SURVEY_SECOND_EMULATOR) must write identical
// console and file bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::one_location;

// A deterministic session of seven locations whose numbers range over many magnitudes.
std::string session(std::uint32_t seed) {
  std::uint64_t state = 0x9E3779B97F4A7C15ull * (seed + 1);
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state >> 33);
  };
  auto number = [&] {
    const int exponent = static_cast<int>(next() % 9) - 4;
    std::string digits = std::to_string(next() % 1000000);
    std::string text = (next() % 3 == 0 ? "-" : "") + digits + "E" + std::to_string(exponent);
    return text;
  };
  std::string input;
  for (int location = 0; location < 7; ++location) {
    if (next() % 2 == 0) {
      input += "n\n" + number() + " " + number() + "\n";
    } else {
      input += "y\n" + number() + " " + number() + " " + number() + "\n";
    }
  }
  return input;
}

// The second program as the harness starts it: directly, or as the argument of an emulator given
// as an absolute path followed by its options, e.g. "/usr/bin/qemu-s390x -L /usr/s390x-linux-gnu".
class second_program {
 public:
  second_program() {
    const char* binary = std::getenv("SURVEY_SECOND_BINARY");
    if (binary == nullptr || *binary == '\0') return;
    binary_ = binary;
    const char* emulator = std::getenv("SURVEY_SECOND_EMULATOR");
    std::istringstream words(emulator == nullptr ? "" : emulator);
    for (std::string word; words >> word;)
      emulator_.push_back(word);
  }
  bool given() const { return !binary_.empty(); }

  run_options options(run_options o) const {
    if (emulator_.empty()) {
      o.program = binary_;
      return o;
    }
    o.program = emulator_.front();
    std::vector<std::string> args(emulator_.begin() + 1, emulator_.end());
    args.push_back(binary_);
    args.insert(args.end(), o.args.begin(), o.args.end());
    o.args = args;
    return o;
  }

  // The message file built beside the second program.
  std::string message_file() const {
    return read_file(binary_.substr(0, binary_.rfind('/') + 1) + "coord.err");
  }

 private:
  std::string binary_;
  std::vector<std::string> emulator_;
};

#define SKIP_WITHOUT_SECOND_PROGRAM(second)                                   \
  if (!(second).given())                                                      \
  GTEST_SKIP() << "set SURVEY_SECOND_BINARY to a second build's survey (and " \
                  "SURVEY_SECOND_EMULATOR to the emulator that runs it, if any) to compare builds"

// Sessions at the edges of the double range, with signed zeros, repeat counts and digits past
// what a double holds.
const char* const edge_sessions[] = {
    "n\n1E-320 4.9E-324\ny\n1.7E308 -1.7E308 1E308\nn\n-0 0\ny\n3*1.5\n"
    "n\n1E-5 1.00001E-5\ny\n123456789012345678901 2E-300 -2E-300\nn\n9.99999999999999E22 1E23\n",
    "y\n0 -0 0\nn\n2.2250738585072014E-308 2.2250738585072009E-308\ny\n1 1 1\n"
    "n\n-1E-300 1E-300\ny\n0.1 0.2 0.3\nn\n4.5 4.5\ny\n-7.25D2 -7.5d2 -7e2\n",
    "n\n2*0.3\nn\n1E15 1.0000000000000001E15\ny\n-9.9999E-5 -1E-4 1E-4\n"
    "n\n99999.99999 100000\ny\n5 3 8\nn\n.5 -.5\ny\n1.4142135623730951 1 2\n",
};

TEST(Backends, CompleteRunsWriteTheSameBytes) {
  const second_program second;
  SKIP_WITHOUT_SECOND_PROGRAM(second);
  std::vector<std::string> inputs{"n\n1.125 2.375\n" + session(0)};
  for (std::uint32_t seed = 1; seed < 40; ++seed)
    inputs.push_back(session(seed));
  inputs.insert(inputs.end(), std::begin(edge_sessions), std::end(edge_sessions));
  std::size_t identical = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "session " << i);
    const std::string& input = inputs[i];
    private_dir a;
    private_dir b;
    const run_result first = run_survey(a.path(), {.input = input});
    const run_result other = run_survey(b.path(), second.options({.input = input}));
    EXPECT_EQ(first.exit_status, 0);
    EXPECT_EQ(first.exit_status, other.exit_status);
    EXPECT_EQ(first.output, other.output);
    const std::string first_file = read_file(a.file("coords.dat"));
    EXPECT_EQ(first_file, read_file(b.file("coords.dat")));
    if (first.exit_status == other.exit_status && first.output == other.output &&
        first_file == read_file(b.file("coords.dat")))
      ++identical;
  }
  std::printf("[ stat     ] %zu of %zu complete runs identical\n", identical, inputs.size());
}

// Both message files are built by each build's own generator, so a byte-order slip in writing or
// reading their records shows here as different files or different report texts.
TEST(Backends, MessageFilesAreTheSameBytes) {
  const second_program second;
  SKIP_WITHOUT_SECOND_PROGRAM(second);
  EXPECT_EQ(read_file(std::string(SURVEY_BUILD_DIR) + "/coord.err"), second.message_file());
}

TEST(Backends, FailingRunsReportTheSameBytes) {
  const second_program second;
  SKIP_WITHOUT_SECOND_PROGRAM(second);
  struct row {
    const char* what;
    std::string input;
  };
  const row rows[] = {
      {"empty standard input", ""},
      {"letters given to a number prompt", one_location + "y\nabc\n"},
      {"a number followed by a letter", one_location + "y\n1.5q 0 2\n"},
      {"a repeat count of zero", one_location + "n\n0*1\n"},
      {"input ending before the seventh location", one_location + one_location},
      {"an answer that is neither y nor n, then the end", one_location + "q\n"},
      {"a number beyond the double range", one_location + "y\n1E400 0 1\n"},
      {"a second location ending inside its numbers", one_location + "y\n1.5 2.5\n"},
  };
  for (const row& r : rows) {
    for (const bool with_message_file : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << r.what
                   << (with_message_file ? ", message file at hand" : ", no message file"));
      private_dir a;
      private_dir b;
      if (with_message_file) {
        write_file(a.file("coord.err"), read_file(std::string(SURVEY_BUILD_DIR) + "/coord.err"));
        write_file(b.file("coord.err"), second.message_file());
      }
      const run_result first = run_survey(a.path(), {.input = r.input});
      const run_result other = run_survey(b.path(), second.options({.input = r.input}));
      EXPECT_NE(first.exit_status, 0);
      EXPECT_EQ(first.exit_status, other.exit_status);
      EXPECT_EQ(first.output, other.output);
      EXPECT_EQ(first.errors, other.errors);
      EXPECT_EQ(read_file_if_exists(a.file("coords.dat")),
                read_file_if_exists(b.file("coords.dat")));
    }
  }
}

TEST(Backends, MissingDirectoryIsReportedTheSameWay) {
  const second_program second;
  SKIP_WITHOUT_SECOND_PROGRAM(second);
  private_dir a;
  private_dir b;
  const run_result first = run_survey(a.file("missing"), {.input = "n\n1 2\n", .cwd = a.path()});
  const run_result other =
      run_survey(b.file("missing"), second.options({.input = "n\n1 2\n", .cwd = b.path()}));
  EXPECT_EQ(first.exit_status, 4);
  EXPECT_EQ(first.exit_status, other.exit_status);
  EXPECT_EQ(first.output, other.output);
}

}  // namespace
}  // namespace e2e
