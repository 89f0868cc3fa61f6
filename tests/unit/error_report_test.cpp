// Error report: line breaking, escapes, references, file clause, statement position, the cut at
// 255 characters, the fallback lines, and the whole sequence from a failed status to exit 4.
#include "textio/report/error_report.h"
#include "textio/run/statement_entry.h"

#include <gtest/gtest.h>
#include <optional>

#include <cstring>
#include <string>
#include <vector>

#include "message_file_fixture.h"
#include "support/memory_run_test.h"
#include "support/platform_double.h"
#include "support/survey_texts.h"
#include "textio/report/report_text.h"
#include "textio/run/run_context.h"
#include "textio/statements/console_reader.h"
#include "textio/units/units.h"

namespace textio {
namespace {

using test_texts::pause_texts;

using testing_support::message_file_image;

report_subject subject_of(const char* name, std::int32_t unit, std::int32_t record = 0,
                          std::int32_t column = 0) {
  report_subject s;
  s.present = true;
  std::strcpy(s.name, name);
  s.unit = unit;
  s.console = unit == console_output_unit || unit == console_input_unit;
  s.record = record;
  s.column = column;
  return s;
}

class ErrorReportTest : public testing_support::memory_run_test {
 protected:
  // Puts the image bytes where the run looks for its message file, so the next report of the run
  // reads them.
  void ship(const message_file_image& image) { host.files["coord.err"].data = image.bytes(); }

  // Prefills the buffer with '#' and hands compose_report 16 bytes more than report_capacity, so a
  // report over the limit or any byte written past the returned length fails the checks.
  std::string compose(std::uint16_t code, const report_subject& subject = {},
                      statement_position position = {}) {
    char out[report_capacity + 16];
    std::memset(out, '#', sizeof out);
    const std::size_t n = compose_report(*the_run, code, subject, position, out, sizeof out);
    EXPECT_LE(n, report_capacity);
    EXPECT_EQ(out[n], '#');  // nothing written past the report
    return std::string(out, n);
  }

  // Runs a failing status through check_status as the program would and returns the exit code.
  int run_check(status s) {
    try {
      check_status(s);
    } catch (const process_exit& e) {
      return e.code;
    }
    return -1;
  }

  // Clears the recorded output and write sizes along with the restart, so each row compares only
  // its own report and pause texts.
  void start_over() {
    restart();
    host.output.clear();
    host.output_writes.clear();
  }
};

const std::string a70 = std::string(70, 'a');

// A line holds at most 79 characters, counting the final period. It breaks at the last blank
// within them, and that blank starts the next line. With no usable blank it cuts after 79. For
// example, 79 x's plus "." makes 80, so the period goes to a line of its own. In the CR LF row,
// "line one" plus CR LF and 75 z's is 85 characters, so the break falls at the blank after "line".
TEST_F(ErrorReportTest, LongTextBreaksAtLastBlankAmongFirst80) {
  struct row {
    const char* what;
    std::string text;
    std::string expected;
  };
  const row rows[] = {
      {"78 characters fit", std::string(78, 'k'), std::string(78, 'k') + ".\r\n"},
      {"blank at 70", a70 + " " + std::string(20, 'b'),
       a70 + "\r\n " + std::string(20, 'b') + ".\r\n"},
      {"no blank: after 79", std::string(100, 'c'),
       std::string(79, 'c') + "\r\n" + std::string(21, 'c') + ".\r\n"},
      {"only a leading blank", " " + std::string(99, 'd'),
       " " + std::string(78, 'd') + "\r\n" + std::string(21, 'd') + ".\r\n"},
      {"blank at 79", std::string(79, 'e') + " fff", std::string(79, 'e') + "\r\n fff.\r\n"},
      {"blank at 79 beats an earlier one",
       std::string(50, 'a') + " " + std::string(28, 'b') + " ccc",
       std::string(50, 'a') + " " + std::string(28, 'b') + "\r\n ccc.\r\n"},
      {"blank at 80 is outside", std::string(80, 'g') + " h",
       std::string(79, 'g') + "\r\ng h.\r\n"},
      {"exactly 79, no blank", std::string(79, 'x'), std::string(79, 'x') + "\r\n.\r\n"},
      {"exactly 79, blank at 78", std::string(78, 'y') + " ", std::string(78, 'y') + "\r\n .\r\n"},
      {"two breaks", std::string(60, 'w') + " " + std::string(60, 'x') + " " + std::string(24, 'y'),
       std::string(60, 'w') + "\r\n " + std::string(60, 'x') + "\r\n " + std::string(24, 'y') +
           ".\r\n"},
      {"CR LF inside count as characters", "line one\r\n" + std::string(75, 'z'),
       "line\r\n one\r\n" + std::string(73, 'z') + "\r\nzz.\r\n"},
  };
  // The message number is the code's low byte plus one, so code 49 reads message 50.
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ship(message_file_image().message(50, r.text));
    EXPECT_EQ(compose(49), r.expected);
    // Restarting makes the next row's report look for the message file again, since a run looks
    // for it only once.
    restart();
  }
}

// Escapes are expanded inside the message text; an unknown one keeps its bytes.
TEST_F(ErrorReportTest, EscapesStandForPhrasesAndPercent) {
  struct row {
    std::string text;
    std::string expected;
  };
  // Percent followed by 0x13, 0x14 or '&' expands to a phrase or to '%'. Any other following byte
  // keeps both bytes, and scanning resumes after it. So in "%%&" the second '%' is consumed and
  // the '&' stays literal, and a trailing '%' is kept as it is.
  const row rows[] = {
      {"A%\x13"
       "B",
       "A<u>B"},
      {"A%\x14"
       "B",
       "A] sysB"},
      {"100%&", "100%"},
      {"%&%&", "%%"},
      {"%Z keeps", "%Z keeps"},
      {"%%&", "%%&"},
      {"ends in %", "ends in %"},
      {"%\x13%\x14", "<u>] sys"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    ship(message_file_image().message(7, r.text));
    EXPECT_EQ(compose(6), r.expected + ".\r\n");
    restart();
  }
}

// Here %\x14 takes its text from the phrase::system_class record. 40 m's plus 30 s's reach 70
// characters, and adding the blank, 32 t's and the period makes 104. The break therefore falls at
// the blank inside the expanded phrase.
TEST_F(ErrorReportTest, EscapeTextTakesPartInLineBreaking) {
  ship(message_file_image()
           .set_record(phrase::system_class, std::string(30, 's') + " " + std::string(32, 't'))
           .message(7, std::string(40, 'm') + "%\x14"));
  EXPECT_EQ(compose(6),
            std::string(40, 'm') + std::string(30, 's') + "\r\n " + std::string(32, 't') + ".\r\n");
}

// References are joined by dots and end at the first zero, so {7, 0, 9} prints as 7. Class 0 adds
// "] sys" and class 1 adds "] data". Classes 2 and 200 add nothing after the numbers, and an empty
// list gives no bracket. Code 0x587D reads message 126.
TEST_F(ErrorReportTest, ReferencesAndWhatFollowsThemByClass) {
  struct row {
    unsigned char message_class;
    std::initializer_list<unsigned char> references;
    std::string expected;
  };
  const row rows[] = {
      {0, {}, "Text.\r\n"},
      {0, {4}, "Text [ref 4] sys.\r\n"},
      {1, {1, 2, 3, 4}, "Text [ref 1.2.3.4] data.\r\n"},
      {0, {7, 0, 9}, "Text [ref 7] sys.\r\n"},
      {2, {255, 3}, "Text [ref 255.3.\r\n"},
      {200, {10, 20, 30}, "Text [ref 10.20.30.\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    ship(message_file_image().message(126, "Text", r.message_class, r.references));
    EXPECT_EQ(compose(0x587D), r.expected);
    restart();
  }
}

// Bit 0x4000 adds FILE and UNIT, and bit 0x0800 adds RECORD and COL only together with it. 0x1000
// changes nothing. Console units print UNIT=*. Record and column print signed, down to
// -2147483648.
TEST_F(ErrorReportTest, FileClauseNamesTheUnitAndRecordWhenTheCodeAsks) {
  struct row {
    const char* what;
    std::uint16_t code;
    report_subject subject;
    std::string expected;
  };
  const row rows[] = {
      {"file and unit", 0x4088, subject_of("c:\\temp\\coords.dat", 3, 9, 9),
       "Text, FILE=c:\\temp\\coords.dat, UNIT=3.\r\n"},
      {"console output with record", 0x487C, subject_of("STDOUT", console_output_unit, 5, 12),
       "Text, FILE=STDOUT, UNIT=* RECORD=5 COL 12.\r\n"},
      {"console input with record", 0x5870, subject_of("STDIN", console_input_unit, 2, 14),
       "Text, FILE=STDIN, UNIT=* RECORD=2 COL 14.\r\n"},
      {"no connection", 0x487C, report_subject{}, "Text.\r\n"},
      {"record bit alone", 0x0800 | 124, subject_of("STDIN", console_input_unit, 2, 14),
       "Text.\r\n"},
      {"neither bit", 124, subject_of("STDIN", console_input_unit, 2, 14), "Text.\r\n"},
      {"bit 0x1000 changes nothing", 0x5000 | 124, subject_of("x.dat", 32767),
       "Text, FILE=x.dat, UNIT=32767.\r\n"},
      {"negative counters", 0x4800 | 124, subject_of("y", 3, -1, -2147483647 - 1),
       "Text, FILE=y, UNIT=3 RECORD=-1 COL -2147483648.\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ship(message_file_image().message(error_number(r.code), "Text"));
    EXPECT_EQ(compose(r.code, r.subject), r.expected);
    restart();
  }
}

// The file clause is pieces of its own: a comma that fills the line to 79 breaks it before the
// blank of " FILE=" arrives.
TEST_F(ErrorReportTest, FileClausePiecesBreakOneByOne) {
  // 40 a's, the blank and 37 b's are 78 characters, and the comma makes 79. The line therefore
  // breaks at the blank after the a's rather than inside the clause.
  ship(message_file_image().message(137, std::string(40, 'a') + " " + std::string(37, 'b')));
  EXPECT_EQ(compose(0x4088, subject_of("f", 3)),
            std::string(40, 'a') + "\r\n " + std::string(37, 'b') + ", FILE=f, UNIT=3.\r\n");
}

// A line number of 0 means no position. Any other line, negative included, adds its own "At line"
// line after the message. A null file name prints as nothing.
TEST_F(ErrorReportTest, StatementPositionFollowsOnItsOwnLine) {
  struct row {
    const char* what;
    std::uint16_t code;
    report_subject subject;
    statement_position position;
    std::string expected;
  };
  const row rows[] = {
      {"none recorded", 0x008D, {}, {0, "survey_driver.cpp"}, "Text.\r\n"},
      {"line and file",
       0x008D,
       {},
       {123, "survey_driver.cpp"},
       "Text.\r\nAt line 123 in survey_driver.cpp.\r\n"},
      {"after the file clause",
       0x4088,
       subject_of("c:\\temp\\coords.dat", 3),
       {45, "drv.cpp"},
       "Text, FILE=c:\\temp\\coords.dat, UNIT=3.\r\nAt line 45 in drv.cpp.\r\n"},
      {"no source file", 0x008D, {}, {7, nullptr}, "Text.\r\nAt line 7 in .\r\n"},
      {"negative line", 0x008D, {}, {-5, "f.cpp"}, "Text.\r\nAt line -5 in f.cpp.\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ship(message_file_image().message(error_number(r.code), "Text"));
    EXPECT_EQ(compose(r.code, r.subject, r.position), r.expected);
    restart();
  }
}

// 79 m's, CR LF, 67 m's, the comma and CR LF, then " FILE=" and the 200-character name, broken at
// 79. The cut lands in the name, with CR LF counted, so the rest of the clause, the period and the
// statement line are lost.
TEST_F(ErrorReportTest, ReportIsCutAt255Characters) {
  ship(message_file_image().message(137, std::string(146, 'm')));
  const std::string n200(200, 'N');
  const std::string expected = std::string(79, 'm') + "\r\n" + std::string(67, 'm') + ",\r\n" +
                               " FILE=" + std::string(73, 'N') + "\r\n" + std::string(23, 'N');
  ASSERT_EQ(expected.size(), 255u);
  EXPECT_EQ(compose(0x4088, subject_of(n200.c_str(), 3), {99, "x.cpp"}), expected);
}

TEST_F(ErrorReportTest, SmallerOutputKeepsItsOwnLimit) {
  ship(message_file_image().message(16, "Subscript"));
  char out[8];
  // The limit passed is 5, not the array size, so the message is cut to five characters with no
  // line end.
  const std::size_t n = compose_report(*the_run, 15, {}, {}, out, 5);
  EXPECT_EQ(std::string(out, n), "Subsc");
}

TEST_F(ErrorReportTest, FallbackLinesWhenTheFileIsMissingOrUnfit) {
  struct row {
    const char* what;
    bool present;
    message_file_image image;
    std::uint16_t code;
    std::string expected;
  };
  // A missing file gives "Cannot open", while a wrong signature or a short phrase record gives
  // "Incompatible". Either way the number is the code's low byte plus one, so 0x4000 gives 1 and
  // 0x00FF gives 256.
  const row rows[] = {
      {"no file: end of file",
       false,
       {},
       0x485D,
       "Cannot open error file \"COORD.ERR\", error # 94.\r\n"},
      {"no file: subscript",
       false,
       {},
       15,
       "Cannot open error file \"COORD.ERR\", error # 16.\r\n"},
      {"no file: index 255",
       false,
       {},
       0x00FF,
       "Cannot open error file \"COORD.ERR\", error # 256.\r\n"},
      {"no file: index 0",
       false,
       {},
       0x4000,
       "Cannot open error file \"COORD.ERR\", error # 1.\r\n"},
      {"other signature", true, message_file_image().set_record(0, "#coord 2.00"), 0x5870,
       "Incompatible error file \"COORD.ERR\", error # 113.\r\n"},
      {"phrase record cut short", true,
       message_file_image().cut_to(268 * message_record_size + 151), 0x586F,
       "Incompatible error file \"COORD.ERR\", error # 112.\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Drops the file shipped for the previous row, so the rows without a file find none.
    host.files.clear();
    if (r.present) ship(r.image);
    // Neither the file clause nor the statement position belongs to a fallback line.
    EXPECT_EQ(
        compose(r.code | 0x4800, subject_of("STDIN", console_input_unit, 1, 1), {12, "a.cpp"}),
        r.expected);
    restart();
  }
}

// An empty image is accepted, and each missing text reads as empty. Cutting the data ends the file
// before record 142. The next report then falls back to a bare line, leaving out the file clause
// and the statement position it asked for.
TEST_F(ErrorReportTest, MissingMessageRecordGivesMissingErrorText) {
  ship(message_file_image());
  ASSERT_EQ(compose(0x008D), ".\r\n");  // accepted; the empty record is an empty text
  host.files["coord.err"].data.resize(141 * message_record_size + 151);
  EXPECT_EQ(compose(0x408D, subject_of("STDIN", console_input_unit), {3, "b.cpp"}),
            "Missing error text, error # 142.\r\n");
}

// PATH entries are split at ':' and may end in '/'. The file is found in dir2 after dir1 fails.
TEST_F(ErrorReportTest, FileIsLookedForOnceAndFoundAlongPath) {
  host.files["dir2/coord.err"].data = message_file_image().message(113, "Bad number").bytes();
  host.environment["PATH"] = "dir1:dir2/";
  EXPECT_EQ(compose(0x0070), "Bad number.\r\n");
  // A file that appears later in the current directory is not looked for again.
  host.files["coord.err"].data = message_file_image().message(113, "Other").bytes();
  EXPECT_EQ(compose(0x0070), "Bad number.\r\n");
}

// A zero status writes nothing and does not even look for the message file.
TEST_F(ErrorReportTest, CheckStatusReturnsOnlyForZero) {
  check_status(st::ok);
  EXPECT_TRUE(host.output.empty());
  EXPECT_EQ(current_error_text_state(*the_run), error_text_state::not_looked_for);
}

// Only the low 16 bits count, so 0x1234ABCD gives 0xABCD. -1 and 0xFFFF both map to 0x485D, and -2
// and 0xFFFE both map to 0x585C.
TEST_F(ErrorReportTest, StatusBecomesErrorCode) {
  struct row {
    status s;
    std::uint16_t code;
  };
  const row rows[] = {
      {-1, 0x485D},     {-2, 0x585C},     {0xFFFF, 0x485D}, {0xFFFE, 0x585C},
      {0x5870, 0x5870}, {0x4088, 0x4088}, {15, 15},         {0x1234ABCD, 0xABCD},
  };
  for (const row& r : rows)
    EXPECT_EQ(error_code_of(r.s), r.code) << r.s;
}

// The connection is named as it was when the statement failed, although closing frees it.
TEST_F(ErrorReportTest, ReportOfAnOutputUnitThenPauseAndExit4) {
  // Message 125 of class 0 with references 2 and 3 yields "[ref 2.3] sys". The record and column
  // come from the connection's position.
  ship(message_file_image().message(125, "Write failed", 0, {2, 3}));
  unit_connection* c = connect_unit(*the_run, 3, 64);
  ASSERT_NE(c, nullptr);
  std::strcpy(c->id.name, "c:\\temp\\coords.dat");
  c->id.os_handle = host.open_file("coords.dat", open_mode::read_write_always).h;
  c->at.record_number = 4;
  c->at.column = 17;
  the_run->statement_unit = c;
  record_statement_position(88, "survey_driver.cpp");
  EXPECT_EQ(run_check(st::write_failed), 4);
  const std::string report =
      "Write failed [ref 2.3] sys, FILE=c:\\temp\\coords.dat, UNIT=3 RECORD=4 COL 17.\r\n"
      "At line 88 in survey_driver.cpp.\r\n";
  EXPECT_EQ(host.output, report + pause_texts);
  // The whole report goes out in one write, followed by the pause texts in writes of 1, 17 and 25
  // bytes.
  EXPECT_EQ(host.output_writes, (std::vector<std::size_t>{report.size(), 1, 17, 25}));
  EXPECT_EQ(host.open_handles(), 1u)
      << "the coordinate file is closed; the message file stays open";
  EXPECT_TRUE(host.error_output.empty());
}

// For the console input, RECORD shows the line number set on the connection. COL shows the run's
// error column, not a column stored on the connection.
TEST_F(ErrorReportTest, ReportOfTheConsoleInputUsesItsLineAndErrorColumn) {
  ship(message_file_image().message(113, "Bad number", 1));
  unit_connection* c = nullptr;
  ASSERT_EQ(connect_console(*the_run, console_input_unit, c), st::ok);
  c->at.line_number = 6;
  the_run->statement_unit = c;
  EXPECT_EQ(run_check(st::bad_number), 4);
  const std::string report = "Bad number, FILE=STDIN, UNIT=* RECORD=6 COL " +
                             std::to_string(error_column(*the_run)) + ".\r\n";
  EXPECT_EQ(host.output, report + pause_texts);
  ASSERT_FALSE(host.output_writes.empty());
  EXPECT_EQ(host.output_writes[0], report.size());
}

// The subject copies name, unit, record and column even from a connection marked failed. With no
// statement unit, nothing is present.
TEST_F(ErrorReportTest, CapturedSubjectKeepsAFailedConnectionsUnit) {
  unit_connection* c = connect_unit(*the_run, 3, 16);
  ASSERT_NE(c, nullptr);
  std::strcpy(c->id.name, "c:\\temp\\coords.dat");
  c->failed = true;
  c->at.record_number = 2;
  c->at.column = 5;
  the_run->statement_unit = c;
  const report_subject s = capture_report_subject(*the_run);
  EXPECT_TRUE(s.present);
  EXPECT_STREQ(s.name, "c:\\temp\\coords.dat");
  EXPECT_EQ(s.unit, 3);
  EXPECT_FALSE(s.console);
  EXPECT_EQ(s.record, 2);
  EXPECT_EQ(s.column, 5);
  the_run->statement_unit = nullptr;
  EXPECT_FALSE(capture_report_subject(*the_run).present);
}

// With no message file, every status in the table ends with exit 4 and a fallback line carrying
// its own error number.
TEST_F(ErrorReportTest, EveryStatusWithoutAFileGivesItsNumberAndExit4) {
  for (const status_row& row : status_table) {
    SCOPED_TRACE(row.name);
    start_over();
    record_statement_position(10, "a.cpp");
    EXPECT_EQ(run_check(row.value), 4);
    const std::string report = "Cannot open error file \"COORD.ERR\", error # " +
                               std::to_string(row.error_number) + ".\r\n";
    EXPECT_EQ(host.output, report + pause_texts);
    EXPECT_EQ(host.output_writes.front(), report.size());
  }
}

TEST_F(ErrorReportTest, SubscriptCheckPassesOneToSevenAndReportsOthers) {
  ship(message_file_image().message(16, "Subscript out of range", 2, {4, 4}));
  for (std::int32_t i = 1; i <= 7; ++i)
    check_subscript(i, 30, "survey_driver.cpp");
  EXPECT_TRUE(host.output.empty());
  for (const std::int32_t bad : {0, 8, -1}) {
    SCOPED_TRACE(bad);
    start_over();
    int code = -1;
    try {
      check_subscript(bad, 31, "survey_driver.cpp");
    } catch (const process_exit& e) {
      code = e.code;
    }
    EXPECT_EQ(code, 4);
    EXPECT_EQ(
        host.output,
        "Subscript out of range [ref 4.4.\r\nAt line 31 in survey_driver.cpp.\r\n" + pause_texts);
  }
}

// With standard output closed, the report and pause texts are lost, nothing goes to error output,
// and the exit code is still 4.
TEST_F(ErrorReportTest, ClosedStandardOutputStillEndsWith4) {
  host.output_closed = true;
  EXPECT_EQ(run_check(st::bad_number), 4);
  EXPECT_TRUE(host.output.empty());
  EXPECT_TRUE(host.error_output.empty());
}

}  // namespace
}  // namespace textio
