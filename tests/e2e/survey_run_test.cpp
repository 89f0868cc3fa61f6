// End-to-end runs of build/survey through pipes: the console bytes, the coordinate file and the
// exit status of complete and interrupted surveys.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "support/survey_texts.h"

namespace e2e {
namespace {

using test_texts::crlf;
using test_texts::one_location;
using test_texts::pause_texts;

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}
// A 25-column real field in the fixed form: 4 blanks (3 when the text starts with "0." or "-"),
// the 16 or 17 characters, 5 blanks.
std::string fixed_field(const std::string& text) {
  // A field is always 25 wide for texts of up to 20 characters: "1.00000000000000" has 16
  // characters, giving 4 + 16 + 5.
  return blanks(25 - 5 - text.size()) + text + blanks(5);
}

std::string worked_console() {
  // The console output for the first location: a leading CR LF, each prompt closed by CR LF once
  // answered, the x1 field on a line of its own, and the progress line ended by "Complete!" and an
  // empty line.
  return crlf + "Does this root have roots on both sides of it? (y/n) " + crlf +
         "Enter the root, and the root value next to it: " + crlf +
         "The value of x0 is: " + fixed_field("1.00000000000000") +
         "and the value of x1 is: " + crlf + fixed_field("1.50000000000000") + crlf +
         "Writing coordinate set  1... Complete!" + crlf + crlf;
}

std::string worked_records() {
  // In these expected records each distance is thirty times its coordinate: 30 × 1.125 = 33.75
  // miles East, and 30 × 0.301119776741499 is the northward 9.03359330224496.
  return "Location " + blanks(11) + "1:" + crlf + "x: " + fixed_field("1.12500000000000") + crlf +
         "y: " + fixed_field("0.301119776741499") + crlf + "Go " + fixed_field("33.7500000000000") +
         " miles East" + crlf + "Go " + fixed_field("9.03359330224496") + " miles North" + crlf;
}

// Seven locations, starting with the worked one.
const std::string seven_answers = test_texts::seven_location_answers;

TEST(SurveyRun, WorkedLocationGivesTheExactConsoleAndFileBytes) {
  private_dir dir;
  const run_result r = run_survey(dir.path(), {.input = seven_answers});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.errors, "");
  // Only prefixes are compared, so this checks the first location whatever the other six print.
  EXPECT_EQ(r.output.substr(0, worked_console().size()), worked_console());
  const std::string file = read_file(dir.file("coords.dat"));
  EXPECT_EQ(file.substr(0, worked_records().size()), worked_records());
}

TEST(SurveyRun, SevenLocationsMatchTheReviewedTranscript) {
  private_dir dir;
  const run_result r = run_survey(dir.path(), {.input = seven_answers});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(r.output, golden_file("seven_locations.console"));
  const std::string file = read_file(dir.file("coords.dat"));
  EXPECT_EQ(file, golden_file("seven_locations.coords"));
}

TEST(SurveyRun, CompleteRunWritesThirtyFiveRecordsAndTheClosingTexts) {
  private_dir dir;
  const run_result r = run_survey(dir.path(), {.input = seven_answers});
  ASSERT_EQ(r.exit_status, 0);
  const std::string file = read_file(dir.file("coords.dat"));
  std::size_t records = 0;
  // Each step moves past the two-byte CR LF; seven locations of five records give 35.
  for (std::size_t at = file.find(crlf); at != std::string::npos; at = file.find(crlf, at + 2))
    ++records;
  EXPECT_EQ(records, 35u);
  EXPECT_EQ(file.substr(file.size() - 2), crlf);
  const std::string tail = "Coordinates written to C:\\temp\\coords.dat" + crlf + pause_texts;
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail);
  // Per location: the progress line continued by "Complete!", then two empty lines.
  std::size_t locations = 0;
  // The first search needs "... Complete!" followed by three CR LFs, and every later "...
  // Complete!" is counted after it; seven locations give 7.
  for (std::size_t at = r.output.find("... Complete!" + crlf + crlf + crlf);
       at != std::string::npos; at = r.output.find("... Complete!", at + 1))
    ++locations;
  EXPECT_EQ(locations, 7u);
}

std::string location_records(int number, const std::string& x, const std::string& y,
                             const std::string& east_west, const std::string& north_south) {
  // Builds one location's five records; the number follows "Location" and 11 blanks.
  return "Location " + blanks(11) + std::to_string(number) + ":" + crlf + "x: " + x + crlf +
         "y: " + y + crlf + "Go " + east_west + crlf + "Go " + north_south + crlf;
}

TEST(SurveyRun, LocationsWalkTheWayTheirSignsSay) {
  private_dir dir;
  const run_result r = run_survey(dir.path(), {.input = seven_answers});
  ASSERT_EQ(r.exit_status, 0);
  const std::string file = read_file(dir.file("coords.dat"));
  // A value that cannot be shown fills its field with 25 asterisks, the whole width, with no
  // blanks around it.
  const std::string stars(25, '*');
  struct row {
    const char* what;
    std::string records;
  };
  const row rows[] = {
      {"a root truncated to zero walks East zero miles",
       location_records(3, fixed_field("0.00000000000000"), fixed_field("205.592985414232"),
                        fixed_field("0.00000000000000") + " miles East",
                        fixed_field("6167.78956242697") + " miles North")},
      // -1.2686 lies just below its four decimals in binary, so it truncates to -1.2685.
      {"a negative root walks West by its magnitude",
       location_records(4, fixed_field("-1.26850000000000"), fixed_field("1.09458914707918"),
                        fixed_field("38.0550000000000") + " miles West",
                        fixed_field("32.8376744123755") + " miles North")},
      {"a bracket of zero width divides zero by zero: asterisks, and South",
       location_records(5, fixed_field("2.50000000000000"), stars,
                        fixed_field("75.0000000000000") + " miles East", stars + " miles South")},
  };
  for (const row& w : rows)
    EXPECT_NE(file.find(w.records), std::string::npos) << w.what << file;
}

TEST(SurveyRun, ExistingFileIsReplacedWhole) {
  private_dir dir;
  // 20000 filler bytes and an old record: a file much longer than the new output.
  write_file(dir.file("coords.dat"), std::string(20000, 'x') + "\r\nold records\r\n");
  const run_result r = run_survey(dir.path(), {.input = seven_answers});
  ASSERT_EQ(r.exit_status, 0);
  const std::string file = read_file(dir.file("coords.dat"));
  EXPECT_EQ(file.substr(0, worked_records().size()), worked_records());
  // Even six filler characters in a row would mean the old contents survived past the new end,
  // rather than the file being replaced whole.
  EXPECT_EQ(file.find('x' + std::string(5, 'x')), std::string::npos);
  EXPECT_EQ(file.find("old"), std::string::npos);
}

TEST(SurveyRun, RedirectedStandardOutputReceivesTheConsoleBytes) {
  private_dir dir;
  const run_result piped = run_survey(dir.path(), {.input = seven_answers});
  const std::string out_file = dir.file("console.out");
  const run_result to_file =
      run_survey(dir.path(), {.input = seven_answers, .stdout_file = out_file});
  EXPECT_EQ(to_file.exit_status, 0);
  // The console bytes sent to a file must equal those sent to a pipe.
  EXPECT_EQ(read_file(out_file), piped.output);
}

// Only "--help" and "--version" are answered (tests/e2e/open_safety_test.cpp); look-alikes and
// everything else are ignored.
TEST(SurveyRun, ArgumentsChangeNothing) {
  private_dir dir;
  const run_result plain = run_survey(dir.path(), {.input = seven_answers});
  const std::string plain_file = read_file(dir.file("coords.dat"));
  const run_result with_args = run_survey(
      dir.path(), {.input = seven_answers,
                   .args = {"-o", "/dev/null", "x y", "-h", "--helpme", "-V", "--HELP", "help"}});
  EXPECT_EQ(with_args.exit_status, 0);
  EXPECT_EQ(with_args.output, plain.output);
  EXPECT_EQ(read_file(dir.file("coords.dat")), plain_file);
}

TEST(SurveyRun, InputEndingEarlyKeepsTheFinishedLocations) {
  private_dir dir;
  // Input stops partway through the second location, so the file holds exactly the first
  // location's five records, and the console still ends with the pause texts.
  const run_result r = run_survey(dir.path(), {.input = one_location + "y\n1.0 0.5"});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(read_file(dir.file("coords.dat")), worked_records());
  ASSERT_GE(r.output.size(), pause_texts.size());
  EXPECT_EQ(r.output.substr(r.output.size() - pause_texts.size()), pause_texts);
}

}  // namespace
}  // namespace e2e
