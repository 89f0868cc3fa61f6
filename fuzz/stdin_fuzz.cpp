// stdin_fuzz.cpp — libFuzzer target: arbitrary bytes as the whole standard input of a complete
// in-process run (in-memory host, no real file). The first byte picks the block size of the reads
// and whether a message file words the reports. Oracles: the run ends with status 0 or 4, the
// console ends with the pause texts, a run that ends with 4 shows exactly one report of a known
// shape and error number, and the coordinate file holds the five records of every location whose
// progress line the console shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/in_process_run.h"
#include "support/survey_texts.h"
#include "unit/message_file_fixture.h"

namespace {

using test_texts::crlf;
using test_texts::pause_texts;

using textio::testing_support::in_process_run;

const std::string fallback_opening = "Cannot open error file \"COORD.ERR\", error # ";
const std::string worded_mark = "@@E";  // every worded message is "@@E" and its error number

// What a standard input alone can go wrong with: its end, a bad number, a value not followed by a
// separator, a zero repeat count or a repeated value of the wrong type.
constexpr int input_error_numbers[] = {94, 113, 112, 126};

constexpr std::size_t block_sizes[] = {SIZE_MAX, 1, 2, 3, 7, 16, 100, 8192};

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "oracle failed: %s\n", what);
  std::abort();
}

const std::string& worded_messages() {
  static const std::string bytes = [] {
    textio::testing_support::message_file_image image;
    for (unsigned n = 2; n <= 256; ++n)
      image.message(n, worded_mark + std::to_string(n));
    return image.bytes();
  }();
  return bytes;
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

bool known_error_number(const std::string& digits) {
  return std::any_of(std::begin(input_error_numbers), std::end(input_error_numbers),
                     [&](int n) { return digits == std::to_string(n); });
}

// The digits at the start of text.
std::string leading_digits(const std::string& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9')
    ++n;
  return text.substr(0, n);
}

// The report sits between the dialogue and the pause texts.
void check_report(const std::string& console, bool worded) {
  const std::string& opening = worded ? worded_mark : fallback_opening;
  require(count_of(console, opening) == 1, "exactly one report");
  const std::size_t start = console.find(opening);
  const std::string report = console.substr(start, console.size() - pause_texts.size() - start);
  require(report.size() >= 3 && report.compare(report.size() - 3, 3, "." + crlf) == 0,
          "the report ends in . CR LF");
  const std::string number = leading_digits(report.substr(opening.size()));
  require(known_error_number(number), "an error number standard input can cause");
  if (!worded) {
    require(report == opening + number + "." + crlf, "the fallback line");
    return;
  }
  // The message, the file clause of the console input, then the statement's position.
  const std::string clause = worded_mark + number + ", FILE=STDIN, UNIT=* RECORD=";
  require(report.compare(0, clause.size(), clause) == 0, "the file clause names STDIN");
  require(count_of(report, crlf) == 2, "message line and position line");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool worded = (data[0] & 0x08) != 0;
  in_process_run r(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  r.host.max_read = block_sizes[data[0] & 0x07];
  if (worded) r.host.files["coord.err"].data = worded_messages();

  const int status = r.run();
  require(status == 0 || status == 4, "exit status 0 or 4");
  const std::string& console = r.console();
  require(
      console.size() >= pause_texts.size() && console.compare(console.size() - pause_texts.size(),
                                                              pause_texts.size(), pause_texts) == 0,
      "the console ends with the pause texts");
  require(r.host.error_output.empty(), "nothing on standard error");
  if (status == 4) {
    check_report(console, worded);
  } else {
    require(count_of(console, worded ? worded_mark : fallback_opening) == 0, "no report");
  }

  const std::size_t locations = count_of(console, "Writing coordinate set");
  require(status == 4 || locations == 7, "a run that ends with 0 did all seven locations");
  const std::string file = r.coords().value_or("<no file>");
  require(count_of(file, crlf) == 5 * locations, "five records per finished location");
  require(file.empty() || file.compare(file.size() - 2, 2, crlf) == 0, "whole records only");
  return 0;
}
