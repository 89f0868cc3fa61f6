// Console reader: answers and numbers as typed or redirected, line ends, block boundaries,
// repeat counts, statuses, and the columns and lines a failure is reported at.
#include "textio/statements/console_reader.h"
#include "textio/run/statement_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "reader_test_support.h"
#include "textio/statements/statement_run.h"

namespace textio {
namespace {

using namespace testing_support;

// The expected value for decimal exponents that overflow a double.
const double inf = std::numeric_limits<double>::infinity();

// ANSWER (one character) holding "y"; after a successful statement the next line, "7", must be
// read by the next statement, whatever the first line held after its value.
TEST(ReaderAnswer, EachTypedLineGivesItsAnswerAndStatus) {
  struct row {
    std::string line;
    char expected;
    status result;
  };
  // Rows whose answer is 'y' left the initial value in place: a null value (",", "/", "3*") or a
  // failed status.
  const row rows[] = {
      {"n", 'n', st::ok},
      {"N", 'N', st::ok},
      {"no", 'n', st::ok},
      {"  y  ", 'y', st::ok},
      {"'n'", 'n', st::ok},
      {"\"N\"", 'N', st::ok},
      {"''", ' ', st::ok},
      {"''''", '\'', st::ok},
      {"n,2.5 3", 'n', st::ok},
      {",", 'y', st::ok},
      {"/", 'y', st::ok},
      {"2*n", 'n', st::ok},
      {"3*", 'y', st::ok},
      {"5", '5', st::ok},
      {"\t'x''y'", 'x', st::ok},
      {"\x1a", '\x1a', st::ok},
      {"a'b", 'a', st::ok},
      {"0*n", 'y', st::bad_repeat},
      {"'n'x", 'n', st::not_separated},
  };
  // Every row is read in each form every_input_form gives, with a second line "7" after it.
  for (const input_form& form : every_input_form()) {
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << form.name << ": \"" << r.line << "\"");
      reader_host reader({r.line, "7"}, form);
      char answer = 'y';
      EXPECT_EQ(read_text(&answer, 1), r.result);
      EXPECT_EQ(answer, r.expected);
      // Failing rows stop here; the follow-up read is checked only after a successful statement.
      if (r.result != st::ok) continue;
      double next = 0.0;
      EXPECT_EQ(read_reals({&next}), st::ok);
      EXPECT_EQ(next, 7.0);
      EXPECT_EQ(input_line_number(*reader.the_run), 2);
    }
  }
}

TEST(ReaderAnswer, BlankLinesArePassedOverButCounted) {
  for (const input_form& form : every_input_form()) {
    SCOPED_TRACE(form.name);
    reader_host reader({"", "   ", "\t", "n"}, form);
    char answer = 'y';
    EXPECT_EQ(read_text(&answer, 1), st::ok);
    EXPECT_EQ(answer, 'n');
    EXPECT_EQ(input_line_number(*reader.the_run), 4);
    EXPECT_TRUE(reader.host.output.empty()) << "the reader writes nothing";
  }
}

TEST(ReaderAnswer, QuotedValueContinuesOverTheLineEnd) {
  for (const input_form& form : every_input_form()) {
    SCOPED_TRACE(form.name);
    reader_host reader({"'n", "x'", "3"}, form);
    char answer = 'y';
    EXPECT_EQ(read_text(&answer, 1), st::ok);
    EXPECT_EQ(answer, 'n');
    double next = 0.0;
    EXPECT_EQ(read_reals({&next}), st::ok);
    EXPECT_EQ(next, 3.0);
    EXPECT_EQ(input_line_number(*reader.the_run), 3);
  }
}

// A null value leaves the character at 0 rather than writing a blank.
TEST(ReaderAnswer, NullValueKeepsTheInitialCharacterCode) {
  reader_host reader({","}, redirected_crlf);
  char answer = 0;
  EXPECT_EQ(read_text(&answer, 1), st::ok);
  EXPECT_EQ(answer, 0);
}

TEST(ReaderText, LongerItemsArePaddedAndQuotesDoubleInside) {
  struct row {
    std::string line;
    std::string expected;
    status result;
  };
  // Length-5 items: short values are padded with blanks, long ones cut to five characters; in the
  // last row the line end inside the quotes adds nothing, giving a"b, then c.
  const row rows[] = {
      {"'ab'", "ab   ", st::ok},    {"'a''b'", "a'b  ", st::ok},   {"\"it's\"", "it's ", st::ok},
      {"abcdefg", "abcde", st::ok}, {"12345678", "12345", st::ok}, {"''", "     ", st::ok},
      {"'a\"b", "a\"bc ", st::ok},  // continues onto the next line, "c'"
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    reader_host reader({r.line, "c'"}, redirected_crlf);
    // The question marks show any byte the reader failed to write.
    char text[6] = "?????";
    EXPECT_EQ(read_text(text, 5), r.result);
    EXPECT_EQ(std::string(text, 5), r.expected);
  }
}

// X and ROOTL holding 9.0 and 8.0; rows that fail do not fix the values.
TEST(ReaderNumbers, EachLineGivesItsValuesAndStatus) {
  struct row {
    std::vector<std::string> lines;
    double x, rootl;
    status result;
  };
  // Failing rows never have their values compared, so any stands for either.
  const double any = 0.0;
  const row rows[] = {
      {{"2.5 2.0"}, 2.5, 2.0, st::ok},
      {{"2.5,2.0"}, 2.5, 2.0, st::ok},
      {{"2.5 , 2.0"}, 2.5, 2.0, st::ok},
      {{"2.5", "2.0"}, 2.5, 2.0, st::ok},
      {{"2.5", "", "2.0"}, 2.5, 2.0, st::ok},
      {{"1 2 3"}, 1.0, 2.0, st::ok},
      {{",2.0"}, 9.0, 2.0, st::ok},
      {{"2.5,,7"}, 2.5, 8.0, st::ok},
      {{"2.5/"}, 2.5, 8.0, st::ok},
      {{"/"}, 9.0, 8.0, st::ok},
      {{"2*1.5"}, 1.5, 1.5, st::ok},
      {{"2*"}, 9.0, 8.0, st::ok},
      {{"25E-1 2D0"}, 2.5, 2.0, st::ok},
      {{"2.5e1 .5"}, 25.0, 0.5, st::ok},
      {{"2.5+1 2.5-1"}, 25.0, 0.25, st::ok},
      {{"5. -.5"}, 5.0, -0.5, st::ok},
      {{"-0 +0"}, -0.0, 0.0, st::ok},
      {{"1.5E 3"}, 1.5, 3.0, st::ok},
      {{"1- 2"}, 1.0, 2.0, st::ok},
      {{"\t1d+1\t2d-1"}, 10.0, 0.2, st::ok},
      {{"1*4 5"}, 4.0, 5.0, st::ok},
      {{"abc"}, any, any, st::bad_number},
      {{"."}, any, any, st::bad_number},
      {{"- 5"}, any, any, st::bad_number},
      {{"1.5q"}, any, any, st::not_separated},
      {{"1.5Q3"}, any, any, st::not_separated},
      {{"1.2.3"}, any, any, st::not_separated},
      {{"0x10"}, any, any, st::not_separated},
      {{"0*1"}, any, any, st::bad_repeat},
  };
  // "6 6" is appended so that each row can show that the next statement starts on a fresh line,
  // for example "1 2 3" loses its 3.
  for (const input_form& form : every_input_form()) {
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << form.name << ": \"" << r.lines.front() << "\"");
      std::vector<std::string> lines = r.lines;
      lines.push_back("6 6");
      reader_host reader(lines, form);
      double x = 9.0, rootl = 8.0;
      EXPECT_EQ(read_reals({&x, &rootl}), r.result);
      if (r.result != st::ok) continue;
      // Bits are compared so that the "-0 +0" row tells -0.0 from +0.0.
      EXPECT_EQ(bits(x), bits(r.x)) << x;
      EXPECT_EQ(bits(rootl), bits(r.rootl)) << rootl;
      double next = 0.0;
      EXPECT_EQ(read_reals({&next}), st::ok) << "the next statement starts on a fresh line";
      EXPECT_EQ(next, 6.0);
    }
  }
}

// A failing row gives the column of the character that did not fit; a good one its value.
TEST(ReaderNumbers, DigitStringsHoldAtMostThirtyCharacters) {
  struct row {
    std::string line;
    status result;
    double expected_or_column;
  };
  const std::string thirty = "123456789012345678901234567890";
  const std::string zeros_29(29, '0');
  // The limit counts the sign and digits but not the point: "0." with 29 fraction digits is
  // accepted, one more fails at column 32; exponent and repeat count each have their own thirty,
  // so "1E+" with 30 digits fails at column 33.
  const row rows[] = {
      {thirty, st::ok, std::strtod("1.2345678901234566e29", nullptr)},
      {thirty + "1", st::bad_number, 31},
      {"-" + thirty, st::bad_number, 31},
      {"+" + zeros_29.substr(2) + "12", st::ok, 12.0},
      {"0.000000000000000000000000000001", st::bad_number, 32},
      {"0.00000000000000000000000000001", st::ok, 1.0e-29},
      {"1E" + zeros_29 + "1", st::ok, 10.0},
      {"1E-" + zeros_29.substr(1) + "1", st::ok, 0.1},
      {"1E+" + zeros_29 + "1", st::bad_number, 33},
      {zeros_29 + "1*5", st::ok, 5.0},
      {zeros_29 + "01*5", st::bad_number, 31},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    reader_host reader({r.line}, redirected_crlf);
    double x = 9.0;
    EXPECT_EQ(read_reals({&x}), r.result);
    if (r.result == st::ok)
      EXPECT_EQ(bits(x), bits(r.expected_or_column)) << x;
    else
      EXPECT_EQ(error_column(*reader.the_run), static_cast<std::int32_t>(r.expected_or_column));
  }
}

// The accumulation rounds beyond 53 bits, 10^n rounds beyond n = 27 and the scaled value is
// rounded twice: these land one unit away from the nearest double.
TEST(ReaderConversion, SomeResultsAreNotTheNearestDouble) {
  struct row {
    const char* text;
    const char* result;
  };
  // Each expected result differs from strtod's nearest double.
  const row rows[] = {
      {"123456789012345678", "123456789012345696"},
      {"3.14159265358979323846", "3.1415926535897936"},
      {"123456789012345678901234567890", "1.2345678901234566e29"},
      {"4.91E-6", "4.9100000000000004e-6"},
      {"1.04022103816", "1.0402210381599999"},
      {"0.152878", "0.15287800000000001"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    reader_host reader({r.text}, redirected_crlf);
    double x = 0.0;
    EXPECT_EQ(read_reals({&x}), st::ok);
    const double nearest = std::strtod(r.text, nullptr);
    EXPECT_EQ(bits(x), bits(std::strtod(r.result, nullptr)));
    EXPECT_NE(bits(x), bits(nearest));
    // Exactly one unit: the distance equals the step from the nearest double to its neighbour on
    // x's side.
    EXPECT_EQ(std::fabs(x - nearest), std::fabs(std::nextafter(nearest, x) - nearest))
        << "one unit in the last place";
  }
}

TEST(ReaderConversion, ShortNumbersAreTheNearestDouble) {
  // Includes 1E22 and 1E23, the powers of ten on either side of the largest one held exactly in a
  // double.
  const char* texts[] = {"1.2686", "0.5",  "-2.25", "0.1",    "0.3",     "1.26864",
                         "1E22",   "1E23", "99999", ".00001", "-9.9999", "31415."};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    reader_host reader({text}, redirected_crlf);
    double x = 0.0;
    EXPECT_EQ(read_reals({&x}), st::ok);
    EXPECT_EQ(bits(x), bits(std::strtod(text, nullptr)));
  }
}

// Every string of one to five digits, with the point in every place or absent.
TEST(ReaderConversion, EveryNumberOfAtMostFiveDigitsIsTheNearestDouble) {
  long checked = 0;
  for (int length = 1; length <= 5; ++length) {
    int limit = 1;
    for (int i = 0; i < length; ++i)
      limit *= 10;
    // For each length L there are 10^L digit strings and L+1 places for the point, which gives the
    // total checked at the end.
    for (int value = 0; value < limit; ++value) {
      char digits[6];
      // Digits are filled from the right, so value 7 at length 3 becomes "007" and leading zeros
      // are tested too.
      for (int i = length - 1, v = value; i >= 0; --i, v /= 10)
        digits[i] = char('0' + v % 10);
      for (int fraction = 0; fraction <= length; ++fraction) {
        const std::string integer_part(digits, digits + length - fraction);
        const std::string written =
            integer_part + "." + std::string(digits + length - fraction, digits + length);
        // Called straight on the digits with the point's place as fraction-digit count and
        // exponent 0, with no text parsing in between.
        const double x = convert_scanned_number(digits, length, fraction, 0);
        const double nearest = std::strtod(written.c_str(), nullptr);
        if (bits(x) != bits(nearest)) ADD_FAILURE() << written;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 10L * 2 + 100 * 3 + 1000 * 4 + 10000 * 5 + 100000 * 6);
}

TEST(ReaderConversion, OutOfRangeValuesNeedNoStatus) {
  struct row {
    std::string text;
    double expected;  // NaN: any NaN
  };
  // 0E4933 gives NaN because 10^4933 overflows the extended format to infinity and zero times
  // infinity is NaN; 10^4932 still fits, so 0E4932 stays zero.
  const row rows[] = {
      {"1E309", inf},
      {"-1E309", -inf},
      {"1E-400", 0.0},
      {"-1E-400", -0.0},
      {"0E4933", std::numeric_limits<double>::quiet_NaN()},
      {"0E4932", 0.0},
      {"1E4294967297", 10.0},    // the exponent wraps around to 1
      {"1E-4294967295", 10.0},   // and so does a negative one
      {"1E2147483648", inf},     // e = -2^31: k = 2^31 wraps to -2^31, 10^(2^31) is infinite
      {"0.5E-2147483647", inf},  // k = 1 + 2^31 - 1 wraps to -2^31
      {"5E-2147483648", inf},    // e = -2^31 read as written
      {"1E2147483647", inf},     // k = -2^31 + 1: a huge factor
      {"1E-2147483647", 0.0},    // k = 2^31 - 1: a huge divisor
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    reader_host reader({r.text}, redirected_crlf);
    double x = 9.0;
    EXPECT_EQ(read_reals({&x}), st::ok);
    if (std::isnan(r.expected))
      EXPECT_TRUE(std::isnan(x)) << x;
    else
      EXPECT_EQ(bits(x), bits(r.expected)) << x;
  }
}

TEST(ReaderConversion, ExponentAndRepeatDigitsWrapAroundAsThirtyTwoBits) {
  struct row {
    const char* text;
    std::int32_t value;
  };
  // 2147483648 wraps to INT32_MIN as a 32-bit value; a lone sign or no digits gives 0.
  const row rows[] = {
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"4294967296", 0},
      {"-1", -1},
      {"+12", 12},
      {"99999999999999999999", 1661992959},
      {"-", 0},
      {"", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(scanned_integer(r.text, std::strlen(r.text)), r.value);
  }
}

TEST(ReaderErrors, ReportLineAndColumnOfTheFailure) {
  struct row {
    std::string second_line;
    status result;
    std::int32_t column;
  };
  // A successful statement leaves the error column at 0.
  const row rows[] = {
      {"1.5q 0 2", st::not_separated, 4},
      {"abc", st::bad_number, 1},
      {"  1 0*4 5", st::bad_repeat, 7},
      {"1 2 3", st::ok, 0},
  };
  for (const input_form& form : every_input_form()) {
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << form.name << ": " << r.second_line);
      reader_host reader({"y", r.second_line}, form);
      char answer = 0;
      EXPECT_EQ(read_text(&answer, 1), st::ok);
      double x = 0, rootl = 0, rootr = 0;
      EXPECT_EQ(read_reals({&x, &rootl, &rootr}), r.result);
      EXPECT_EQ(input_line_number(*reader.the_run), 2);
      EXPECT_EQ(error_column(*reader.the_run), r.column);
    }
  }
}

TEST(ReaderEndOfInput, AtTheStartOfALineItEndsTheStatement) {
  for (const input_form& form : every_input_form()) {
    SCOPED_TRACE(form.name);
    reader_host reader({"y", "1 0.5"}, form);
    char answer = 0;
    EXPECT_EQ(read_text(&answer, 1), st::ok);
    double x = 9, rootl = 9, rootr = 9;
    EXPECT_EQ(read_reals({&x, &rootl, &rootr}), st::end_of_file);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(rootl, 0.5);
    EXPECT_EQ(rootr, 9.0);
    // After end of input, later statements report end of file too.
    EXPECT_EQ(read_text(&answer, 1), st::end_of_file) << "every later statement fails";
  }
}

TEST(ReaderEndOfInput, ALastLineWithoutLineEndIsComplete) {
  struct row {
    std::string input;
    bool terminal;
    status result;
    double rootr;
  };
  // Without a line end the last line still counts if it held every value; an open quote or too few
  // values reports end of file.
  const row rows[] = {
      {"1 0.5 0.7", false, st::ok, 0.7},        {"1 0.5 0.7", true, st::ok, 0.7},
      {"1 0.5 '", false, st::end_of_file, 9.0},  // inside a quoted value: no closing quote
      {"1 0.5", false, st::end_of_file, 9.0},   {"", false, st::end_of_file, 9.0},
      {"", true, st::end_of_file, 9.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << '"' << r.input << "\" terminal " << r.terminal);
    reader_host reader(r.input, r.terminal);
    double x = 9, rootl = 9, rootr = 9;
    // The statement is driven item by item; end_read returns the status of the whole statement,
    // whichever item failed.
    begin_read();
    if (read_real_item(x) == st::ok && read_real_item(rootl) == st::ok) {
      // Rows ending in an open quote read a text item third so the reader is inside a quoted value
      // when input ends.
      if (!r.input.empty() && r.input.back() == '\'') {
        char text = 0;
        read_text_item(&text, 1);
      } else {
        read_real_item(rootr);
      }
    }
    EXPECT_EQ(end_read(), r.result);
    EXPECT_EQ(rootr, r.rootr);
    double later = 9;
    EXPECT_EQ(read_reals({&later}), st::end_of_file);
  }
}

// On this host redirected lines may end in a bare LF; CR LF is read as it always was, and a CR
// alone still ends the line and swallows the byte after it.
TEST(ReaderLineEnds, CrLfBareLfAndLoneCrEndLines) {
  struct row {
    const char* name;
    std::string input;
    double x, rootl;
    std::int32_t lines_after_second;
  };
  const row rows[] = {
      {"CR LF", "1\r\n2\r\n3 4\r\n", 1, 2, 3},
      {"bare LF", "1\n2\n3 4\n", 1, 2, 3},
      {"lone CR swallows the next byte", "1\r22\r\n3 4\r\n", 1, 2, 3},
      {"lone CR swallows a blank", "1\r 2\r\n3 4\r\n", 1, 2, 3},
      {"LF after a CR LF is an empty line", "1\r\n\n2\r\n3 4\r\n", 1, 2, 4},
      {"CR LF after a LF is an empty line", "1\n\r\n2\n3 4\n", 1, 2, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Block sizes 1 and 2 split every line end across separate reads; SIZE_MAX gets each input in
    // one piece.
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, SIZE_MAX}) {
      reader_host reader(r.input, false, block);
      double x = 9, rootl = 9;
      EXPECT_EQ(read_reals({&x}), st::ok);
      EXPECT_EQ(read_reals({&rootl}), st::ok);
      EXPECT_EQ(x, r.x);
      EXPECT_EQ(rootl, r.rootl);
      double a = 0, b = 0;
      EXPECT_EQ(read_reals({&a, &b}), st::ok);
      EXPECT_EQ(a, 3.0);
      EXPECT_EQ(b, 4.0);
      EXPECT_EQ(input_line_number(*reader.the_run), r.lines_after_second);
    }
  }
}

// A LF that follows a CR (here one swallowed after a first CR) stays an ordinary character, as
// it always was.
TEST(ReaderLineEnds, LfAfterASwallowedCrIsAnOrdinaryCharacter) {
  reader_host reader("1\r\r\n2\n");
  double x = 0, rootl = 9;
  EXPECT_EQ(read_reals({&x}), st::ok);
  EXPECT_EQ(read_reals({&rootl}), st::bad_number);
  EXPECT_EQ(rootl, 9.0);
  EXPECT_EQ(error_column(*reader.the_run), 1);
}

TEST(ReaderLineEnds, LineEndCountsAsOneColumn) {
  struct row {
    std::string input;
    std::int32_t column_after_value;
  };
  // The column points past the character that ended the value; a line end counts as one, and end
  // of input adds none ("12" stays at 2).
  const row rows[] = {{"1\r\n", 2}, {"1\n", 2}, {"1\rz", 2}, {"12 ", 3}, {"12", 2}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.input);
    reader_host reader(r.input);
    double x = 0;
    EXPECT_EQ(begin_read(), st::ok);
    EXPECT_EQ(read_real_item(x), st::ok);
    EXPECT_EQ(find_unit(*reader.the_run, console_input_unit)->at.input_column,
              r.column_after_value);
    EXPECT_EQ(end_read(), st::ok);
  }
}

// Bytes 8191 and 8192 (CR and LF) come in separate 8192-byte reads; the LF is the swallowed byte,
// not a second line end.
TEST(ReaderBlocks, CrLfSplitAcrossTwoFullBlocks) {
  // "7" plus 8190 blanks is 8191 bytes, so the CR is the last byte of the first 8192-byte read and
  // the LF the first of the second.
  const std::string first_line = "7" + std::string(8190, ' ');
  reader_host reader(first_line + "\r\n8\r\n");
  fault_platform& counting = reader.calls;
  double a = 0, b = 0;
  EXPECT_EQ(read_reals({&a}), st::ok);
  EXPECT_EQ(read_reals({&b}), st::ok);
  EXPECT_EQ(a, 7.0);
  EXPECT_EQ(b, 8.0);
  EXPECT_EQ(input_line_number(*reader.the_run), 2);
  // Two reads cover the 8196 bytes, so no extra read is made for the swallowed LF.
  EXPECT_EQ(std::count(counting.calls.begin(), counting.calls.end(), "read"), 2);
}

TEST(ReaderBlocks, ValuesAndRepeatCountsAcrossTheBlockBoundary) {
  struct row {
    std::size_t first_digit_at;  // offset of the value in the input
    std::string value;
    double x, rootl;
  };
  // The offsets put the value, or its repeat count and star, across the 8192-byte boundary; the
  // ",9" line is reached only when the first line holds one value.
  const row rows[] = {
      {8190, "12345.5 2", 12345.5, 2.0}, {8191, "12345.5 2", 12345.5, 2.0},
      {8192, "12345.5 2", 12345.5, 2.0}, {8191, "2*7.5", 7.5, 7.5},
      {8190, "12*7.5", 7.5, 7.5},        {8186, "12345 6", 12345.0, 6.0},
      {8187, "12345 6", 12345.0, 6.0},   {8188, "5", 5.0, 9.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.value << " at " << r.first_digit_at);
    reader_host reader(std::string(r.first_digit_at, ' ') + r.value + "\r\n,9");
    double x = 0, rootl = 0;
    EXPECT_EQ(read_reals({&x, &rootl}), st::ok);
    EXPECT_EQ(x, r.x);
    EXPECT_EQ(rootl, r.rootl);
  }
}

TEST(ReaderBlocks, ALineLongerThanTheBufferIsReadAndSkipped) {
  for (const input_form& form : {typed, redirected_crlf, redirected_lf}) {
    SCOPED_TRACE(form.name);
    // 50003 bytes, far over the 8192-byte buffer: the two values come from the first 20003 bytes
    // and the z's are skipped to the line end.
    const std::string long_line = "1" + std::string(20000, ' ') + "2 " + std::string(30000, 'z');
    reader_host reader({long_line, "3"}, form);
    double x = 0, rootl = 0, next = 0;
    EXPECT_EQ(read_reals({&x, &rootl}), st::ok);
    EXPECT_EQ(read_reals({&next}), st::ok);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(rootl, 2.0);
    EXPECT_EQ(next, 3.0);
    EXPECT_EQ(input_line_number(*reader.the_run), 2);
  }
}

TEST(ReaderBlocks, RedirectedInputIsReadInBlocksOfAtMost8192Bytes) {
  reader_host reader(std::string(20000, ' ') + "5\r\n");
  fault_platform& counting = reader.calls;
  double x = 0;
  EXPECT_EQ(read_reals({&x}), st::ok);
  EXPECT_EQ(x, 5.0);
  // 20003 bytes take reads of 8192, 8192 and 3619 bytes.
  EXPECT_EQ(std::count(counting.calls.begin(), counting.calls.end(), "read"), 3);
  EXPECT_EQ(std::count(counting.calls.begin(), counting.calls.end(), "read_console"), 0);
}

TEST(ReaderBlocks, ATerminalIsReadOneLineAtATime) {
  reader_host reader("y\n1 2\n3\n", true);
  fault_platform& counting = reader.calls;
  char answer = 0;
  double x = 0, rootl = 0, rootr = 0;
  EXPECT_EQ(read_text(&answer, 1), st::ok);
  EXPECT_EQ(std::count(counting.calls.begin(), counting.calls.end(), "read_console"), 1);
  EXPECT_EQ(read_reals({&x, &rootl, &rootr}), st::ok);
  // One read_console per line: one for "y", then two more for "1 2" and "3".
  EXPECT_EQ(std::count(counting.calls.begin(), counting.calls.end(), "read_console"), 3);
  EXPECT_EQ(std::count(counting.calls.begin(), counting.calls.end(), "read"), 0);
  EXPECT_EQ(rootr, 3.0);
}

TEST(ReaderRepeat, RepetitionsAndTheirTypes) {
  struct row {
    const char* name;
    std::string line;
    bool text_first;  // the statement is a text item of length 1 and then a real item
    status result;
  };
  // A repeated value must match the type of every item it fills; a repeat count that wraps
  // negative, as 2147483648 does, is refused.
  const row rows[] = {
      {"text repeated into a number", "2*a", true, st::bad_repeat},
      {"number repeated into text", "2*1", false, st::bad_repeat},
      {"null repeated into either", "2*", true, st::ok},
      {"count of one repeats nothing", "1*a 4", true, st::ok},
      {"negative count", "2147483648*a", true, st::bad_repeat},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    reader_host reader({r.line}, redirected_crlf);
    char text = '?';
    double number = 9.0;
    begin_read();
    if (r.text_first) {
      if (read_text_item(&text, 1) == st::ok) read_real_item(number);
    } else {
      if (read_real_item(number) == st::ok) read_text_item(&text, 1);
    }
    EXPECT_EQ(end_read(), r.result);
  }
}

TEST(ReaderRepeat, SavedTextFillsLaterTextItems) {
  struct row {
    std::string line;
    std::string first, second;
    status result;
  };
  // Items of length 3: the saved copy of a repeated text holds up to 40 characters, so 41 fail the
  // repeat and leave the second item untouched.
  const row rows[] = {
      {"2*ab", "ab ", "ab ", st::ok},
      {"2*'a''b'", "a'b", "a'b", st::ok},
      {"2*wxyz", "wxy", "wxy", st::ok},
      {"3*''", "   ", "   ", st::ok},
      {"2*" + std::string(6, 'q'), "qqq", "qqq", st::ok},  // capacity 40 for length 3
      {"2*" + std::string(40, 'q'), "qqq", "qqq", st::ok},
      {"2*" + std::string(41, 'q'), "qqq", "???", st::bad_repeat},
      {"'a' 2*", "a  ", "???", st::ok},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    reader_host reader({r.line}, redirected_crlf);
    char first[3] = {'?', '?', '?'}, second[3] = {'?', '?', '?'};
    begin_read();
    if (read_text_item(first, 3) == st::ok) read_text_item(second, 3);
    EXPECT_EQ(end_read(), r.result);
    EXPECT_EQ(std::string(first, 3), r.first);
    EXPECT_EQ(std::string(second, 3), r.second);
  }
}

TEST(ReaderRepeat, ARepetitionEndsWithItsStatement) {
  reader_host reader({"3*4", "5"}, redirected_crlf);
  double a = 0, b = 0;
  // The count of 3 is not carried into the next statement, which reads line "5".
  EXPECT_EQ(read_reals({&a}), st::ok);
  EXPECT_EQ(read_reals({&b}), st::ok);
  EXPECT_EQ(a, 4.0);
  EXPECT_EQ(b, 5.0);
}

// The copy of a repeated text value is the only allocation; a capacity that cannot be had fails
// the statement before anything is stored.
TEST(ReaderRepeat, NoMemoryForTheSavedText) {
  reader_host reader({"2*a", "3"}, redirected_crlf);
  char target = '?';
  // Half the address space plus one: a size no allocator can give, so the copy fails before the
  // item is stored.
  const std::size_t unobtainable = static_cast<std::size_t>(-1) / 2 + 1;
  begin_read();
  EXPECT_EQ(read_text_item(&target, unobtainable), st::no_memory);
  EXPECT_EQ(end_read(), st::no_memory);
  EXPECT_EQ(target, '?');
  EXPECT_EQ(error_column(*reader.the_run), 0) << "not a field failure";
}

TEST(ReaderPlatform, AFailedReadEndsTheStatement) {
  struct row {
    const char* name;
    std::string input;
    std::size_t max_read;
    long failing_call;  // 1 std_handle, 2 is_console, then the reads
    status result;
    double x;
  };
  // Call 3 is the first read; with max_read 4 the first read delivers "1 2 " and x is stored
  // before the failing read in the skip; with max_read 2 the failing fourth call only fetched the
  // byte after the CR.
  const row rows[] = {
      {"first read", "1 2\r\n", SIZE_MAX, 3, st::read_failed, 9.0},
      {"read inside a value", "12 2\r\n", 1, 4, st::read_failed, 9.0},
      {"read inside the skip", "1 2 3 4\r\n", 4, 4, st::read_failed, 1.0},
      {"read of the byte after a CR is ignored", "1\r\n2\r\n", 2, 4, st::ok, 1.0},
      {"no failure", "1 2\r\n", SIZE_MAX, 0, st::ok, 1.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    reader_host reader(r.input, false, r.max_read);
    fault_platform& faulty = reader.calls;
    faulty.fail_at = r.failing_call;
    // Memory calls are left unnumbered so fail_at counts only the platform's I/O calls.
    faulty.numbers_memory_calls = false;
    double x = 9.0;
    EXPECT_EQ(read_reals({&x}), r.result);
    EXPECT_EQ(x, r.x);
  }
}

TEST(ReaderPlatform, NoStandardInputHandle) {
  reader_host reader("1\r\n");
  // The host reports no standard input, so begin_read fails before any connection is made.
  reader.host.input_closed = true;
  double x = 9.0;
  EXPECT_EQ(begin_read(), st::cannot_open);
  EXPECT_EQ(read_real_item(x), st::cannot_open) << "the first item returns the same status";
  EXPECT_EQ(end_read(), st::cannot_open);
  EXPECT_EQ(x, 9.0);
  EXPECT_EQ(find_unit(*reader.the_run, console_input_unit), nullptr);
  EXPECT_FALSE(statement_running(*reader.the_run));
}

TEST(ReaderStatement, MarksTheStatementAndItsConnection) {
  reader_host reader("1\r\n");
  EXPECT_EQ(begin_read(), st::ok);
  unit_connection* c = find_unit(*reader.the_run, console_input_unit);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c->id.name, "STDIN");
  EXPECT_TRUE(std::holds_alternative<input_statement>(reader.the_run->statement));
  EXPECT_EQ(reader.the_run->statement_unit, c);
  EXPECT_EQ(c->at.last, last_operation::read);
  double x = 0;
  EXPECT_EQ(read_real_item(x), st::ok);
  EXPECT_EQ(end_read(), st::ok);
  EXPECT_FALSE(statement_running(*reader.the_run));
  // After end_read the connection is back at the start of a line, column 0, with the 8192-byte
  // buffer it was given.
  EXPECT_EQ(c->at.input_column, 0);
  EXPECT_TRUE(c->at.line_start);
  EXPECT_EQ(c->at.capacity, 8192u);
}

}  // namespace
}  // namespace textio
