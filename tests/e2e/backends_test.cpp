// The same digits from both working-precision backends: complete runs of this build's program and
// of a second build (named by SURVEY_SECOND_BINARY, e.g. one with the software backend forced)
// must write identical console and file bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "harness.h"

namespace e2e {
namespace {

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

TEST(Backends, CompleteRunsWriteTheSameBytes) {
  const char* second = std::getenv("SURVEY_SECOND_BINARY");
  if (second == nullptr || *second == '\0')
    GTEST_SKIP() << "set SURVEY_SECOND_BINARY to a second build's survey to compare backends";
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "session " << seed);
    const std::string input = seed == 0 ? "n\n1.125 2.375\n" + session(seed) : session(seed);
    private_dir a;
    private_dir b;
    const run_result first = run_survey(a.path(), {.input = input});
    const run_result other = run_survey(b.path(), {.input = input, .program = second});
    EXPECT_EQ(first.exit_status, other.exit_status);
    EXPECT_EQ(first.output, other.output);
    EXPECT_EQ(read_file(a.file("coords.dat")), read_file(b.file("coords.dat")));
  }
}

}  // namespace
}  // namespace e2e
