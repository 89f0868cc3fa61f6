// reference_tape.cpp — the recording and the replay of reference texts, one file per test.
#include "reference_tape.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace textio::testing_support {

namespace {

// Shortened sweeps keep the recordings small and the emulated runs quick.
constexpr long short_sweep_divisor = 400;

// The sanitizer build runs every sweep at a tenth of its length.
#if defined(__SANITIZE_ADDRESS__)
constexpr long everyday_divisor = 10;
#else
constexpr long everyday_divisor = 1;
#endif

// Read once: sweeps ask at every step.
const char* recording_directory() {
  // Computed on the first call only. An empty SURVEY_RECORD_REFERENCES counts as unset, so only a
  // non-empty value turns recording on.
  static const char* const directory = [] {
    const char* value = std::getenv("SURVEY_RECORD_REFERENCES");
    return value != nullptr && *value != '\0' ? value : nullptr;
  }();
  return directory;
}

// Gives "Suite.Test", or "outside_a_test" when no test is running. Each '/' of a parameterized
// name becomes '_', so the file name never points into a subdirectory.
std::string running_test_name() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info == nullptr ? "outside_a_test"
                                     : std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// The tape of the running test, opened on its first reference.
class tape {
 public:
  // Opening with trunc on a test's first reference replaces any recording that an earlier run left
  // for that test.
  void record(const std::string& text) {
    switch_to_running_test();
    if (!out_.is_open()) {
      const std::string path = std::string(recording_directory()) + "/" + test_ + ".txt";
      out_.open(path, std::ios::trunc);
      if (!out_) ADD_FAILURE() << "cannot write the recording " << path;
    }
    out_ << text << '\n';
  }

  // Gives false once every line of the running test's file has been handed out, or when that file
  // could not be read.
  bool next(std::string& text) {
    switch_to_running_test();
    if (!loaded_) load();
    if (position_ >= lines_.size()) return false;
    text = lines_[position_++];
    return true;
  }

 private:
  // Runs on every call, so the single tape follows gtest from test to test. Closing the stream
  // finishes the previous test's file.
  void switch_to_running_test() {
    const std::string running = running_test_name();
    if (running == test_) return;
    out_.close();
    test_ = running;
    lines_.clear();
    position_ = 0;
    loaded_ = false;
  }

  // Sets loaded_ before reading, so a missing file or directory leaves lines_ empty and is tried
  // only once per test.
  void load() {
    loaded_ = true;
#ifdef SURVEY_REFERENCE_DIR
    std::ifstream in(std::string(SURVEY_REFERENCE_DIR) + "/" + test_ + ".txt");
    for (std::string line; std::getline(in, line);)
      lines_.push_back(line);
#endif
  }

  std::string test_;
  std::ofstream out_;
  std::vector<std::string> lines_;
  std::size_t position_ = 0;
  bool loaded_ = false;
};

tape& the_tape() {
  static tape t;
  return t;
}

}  // namespace

bool short_sweeps() {
#if SURVEY_TEST_REPLAY_REFERENCES
  return true;
#else
  return recording_directory() != nullptr;
#endif
}

// For full = 4000 this gives 10 when sweeps are short, 4000 natively and 400 under the sanitizer.
// For full = 300 with short sweeps it gives 1, never 0.
long sweep_length(long full) {
  const long divisor = short_sweeps() ? short_sweep_divisor : everyday_divisor;
  return full / divisor > 0 ? full / divisor : 1;
}

// For full = 4000 this gives 10 when short, else 4000. For full = 100 it gives 100 even when
// short, because the quotient is 0.
long length_when_replayed(long full) {
  return short_sweeps() && full / short_sweep_divisor > 0 ? full / short_sweep_divisor : full;
}

// Hands the text back unchanged, so SURVEY_REFERENCE can wrap any expression.
std::string recorded_as_reference(std::string text) {
  if (recording_directory() != nullptr) the_tape().record(text);
  return text;
}

std::string next_recorded_reference() {
  std::string text;
  if (!the_tape().next(text)) {
    ADD_FAILURE() << "no recorded reference left for " << running_test_name()
                  << "; record them again with tools/record-reference-vectors.sh";
  }
  return text;
}

// Prints the raw bits as 16 zero-padded uppercase hex digits, so 1.0 gives "3FF0000000000000".
std::string bits_text(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIX64, b);
  return text;
}

double double_from_bits_text(const std::string& text) {
  // Base 16 parsing inverts bits_text exactly, NaN payloads and signs included.
  const std::uint64_t b = std::strtoull(text.c_str(), nullptr, 16);
  double v = 0.0;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

}  // namespace textio::testing_support
