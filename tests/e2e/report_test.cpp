// End-to-end error reports of build/survey: which failure gives which number, where the message
// file is found, and the wording taken from it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "harness.h"
#include "support/survey_texts.h"
#include "textio/report/message_file.h"

namespace e2e {
namespace {

using test_texts::crlf;
using test_texts::one_location;
using test_texts::pause_texts;

// Reads the message file that the build places in its own directory. Each test then copies it
// beside the run, puts it along PATH or alters it, so every run finds a known image.
std::string shipped_message_file() {
  return read_file(std::string(SURVEY_BUILD_DIR) + "/coord.err");
}

// The message file the Windows zips ship, made beside this build's own.
std::string windows_message_file() {
  return read_file(std::string(SURVEY_BUILD_DIR) + "/windows-messages/coord.err");
}

// The shipped file with the message of one error number replaced.
std::string message_file_with(int error_number, const std::string& text) {
  std::string image = shipped_message_file();
  // Records have a fixed size and are numbered from 1, so error N starts N − 1 records into the
  // image; for 113 that is 112 × message_record_size bytes.
  const std::size_t at = textio::message_record_size * static_cast<std::size_t>(error_number - 1);
  // Clearing the whole text field first means no tail of the shipped message is left behind a
  // shorter text. The second replace swaps an equal number of bytes, so the image keeps its size
  // as long as the text fits the field.
  image.replace(at, textio::message_text_size, std::string(textio::message_text_size, '\0'));
  image.replace(at, text.size(), text);
  image[at + textio::message_class_offset] = 2;  // a program error: nothing follows the references
  image[at + textio::message_references_offset] = 0;  // no references
  return image;
}

// What stands between the console's last line end and the pause.
std::string report_of(const run_result& r) {
  // A run that never paused, or printed anything after the pause, gives "", so the equality checks
  // below fail instead of matching part of a report.
  const std::size_t pause = r.output.rfind(pause_texts);
  if (pause == std::string::npos || pause + pause_texts.size() != r.output.size()) return "";
  // Every failing run here ends its console output on an open prompt, closed by one CR LF.
  std::size_t start = 0;
  // The report starts after whichever known prompt, followed by CR LF, comes last before the
  // pause. If "(y/n) " plus CR LF sits at 100, the start is 100 + 6 + 2 = 108. If no prompt is
  // found, the start stays 0 and everything before the pause is returned.
  for (const std::string prompt : {"(y/n) ", "next to it: ", "on the right: "}) {
    const std::size_t at = r.output.rfind(prompt + crlf, pause);
    if (at != std::string::npos) start = std::max(start, at + prompt.size() + crlf.size());
  }
  return r.output.substr(start, pause - start);
}

// The report expected when the run uses no message file: only the error number and a CR LF.
std::string fallback(int error_number) {
  return "Cannot open error file \"COORD.ERR\", error # " + std::to_string(error_number) + "." +
         crlf;
}

// The first record a finished location writes: "Location", 11 blanks, then "1:" and CR LF.
std::string first_record() {
  return "Location " + std::string(11, ' ') + "1:" + crlf;
}

// There is no coord.err in the run's directory, so every row must give the fallback form. The
// coordinate file must still hold exactly the locations finished before the failure.
TEST(Report, EachFailureGivesItsNumberInTheFallbackForm) {
  struct row {
    const char* what;
    std::string input;
    int error_number;
    std::size_t finished_locations;
  };
  const row rows[] = {
      {"empty standard input", "", 94, 0},
      {"letters given to a number prompt", one_location + "y\nabc\n", 113, 1},
      {"a number followed by a letter", one_location + "y\n1.5q 0 2\n", 112, 1},
      {"a repeat count of zero", one_location + "n\n0*1\n", 126, 1},
      {"input ending before the seventh location", one_location + one_location, 94, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    private_dir dir;
    const run_result run = run_survey(dir.path(), {.input = r.input});
    EXPECT_EQ(run.exit_status, 4);
    EXPECT_EQ(report_of(run), fallback(r.error_number)) << run.output;
    EXPECT_EQ(run.errors, "");
    const std::string file = read_file(dir.file("coords.dat"));
    std::size_t records = 0;
    // Counts line ends; each location writes five records, so two finished locations give 10.
    for (std::size_t at = file.find(crlf); at != std::string::npos; at = file.find(crlf, at + 1))
      ++records;
    EXPECT_EQ(records, 5 * r.finished_locations) << file;
    if (r.finished_locations > 0) {
      // rfind with position 0 can only match at the start, so this is a starts-with test.
      EXPECT_EQ(file.rfind(first_record(), 0), 0u) << file;
    }
  }
}

TEST(Report, MessageFileInTheWorkingDirectoryGivesTheMessageForm) {
  private_dir dir;
  write_file(dir.file("coord.err"), shipped_message_file());
  const run_result r = run_survey(dir.path(), {.input = one_location + "y\nabc\n"});
  EXPECT_EQ(r.exit_status, 4);
  const std::string report = report_of(r);
  EXPECT_EQ(report.find("Cannot open error file"), std::string::npos) << report;
  EXPECT_NE(report.find("FILE=STDIN"), std::string::npos) << report;
  EXPECT_NE(report.find("RECORD=4"), std::string::npos) << "the fourth input line" << report;
  EXPECT_NE(report.find("dialogue.cpp"), std::string::npos) << report;
  // The last three bytes of the report are the closing period and the CR LF.
  EXPECT_EQ(report.substr(report.size() - 3), "." + crlf);
}

TEST(Report, MessageFileFoundOnlyAlongPath) {
  private_dir dir;
  private_dir elsewhere;
  const std::string bin = elsewhere.file("bin");
  ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
  write_file(bin + "/coord.err", shipped_message_file());
  const run_result r = run_survey(
      dir.path(),
      {.input = "y\nabc\n", .env = {{"PATH", "/usr/bin::" + elsewhere.path() + ":" + bin + "/"}}});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(report_of(r).find("Cannot open error file"), std::string::npos) << r.output;
  EXPECT_NE(report_of(r).find("FILE=STDIN"), std::string::npos) << r.output;
}

TEST(Report, DirectoryNamedLikeTheMessageFileIsPassedOver) {
  private_dir dir;
  private_dir elsewhere;
  // A directory called coord.err in the working directory is skipped, and the copy found through
  // PATH supplies the message form.
  ASSERT_EQ(mkdir(dir.file("coord.err").c_str(), 0755), 0);
  write_file(elsewhere.file("coord.err"), shipped_message_file());
  const run_result r =
      run_survey(dir.path(), {.input = "y\nabc\n", .env = {{"PATH", elsewhere.path()}}});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_NE(report_of(r).find("FILE=STDIN"), std::string::npos) << r.output;
}

TEST(Report, MissingStandardInputIsNamedInTheFileClause) {
  private_dir dir;
  write_file(dir.file("coord.err"), shipped_message_file());
  const run_result r = run_survey(dir.path(), {.close_stdin = true});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_NE(r.output.find(", FILE=STDIN, UNIT=*."), std::string::npos) << r.output;
  // The coordinate file exists but is empty: it was created before the missing input stopped the
  // run.
  EXPECT_EQ(read_file(dir.file("coords.dat")), "");
}

// Note 1.1 names each of its causes, and its report, the longest the program gives, fits whole
// in the report buffer: it ends with the statement's place and its line end. So does the report
// in the Windows wording, which names the same file.
TEST(Report, CannotOpenNamesItsCauseAndFitsWhole) {
  struct row {
    const char* what;
    std::string (*message_file)();
    bool close_stdin;
    const char* tmpdir;  // under the run's directory
    const char* cause;
    const char* file_clause;
  };
  const row rows[] = {
      {"the coordinate file's directory is missing", shipped_message_file, false, "missing",
       "no writable folder", ", FILE=c:\\temp\\coords.dat, UNIT=3."},
      {"standard input is closed", shipped_message_file, true, "", "no standard input",
       ", FILE=STDIN, UNIT=*."},
      {"the Windows wording: a folder in the file's place", windows_message_file, false, "missing",
       "a folder or another program", ", FILE=c:\\temp\\coords.dat, UNIT=3."},
      {"the Windows wording: standard input is closed", windows_message_file, true, "",
       "no standard input", ", FILE=STDIN, UNIT=*."},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.what);
    private_dir dir;
    write_file(dir.file("coord.err"), w.message_file());
    const run_result r =
        run_survey(dir.path() + "/" + w.tmpdir,
                   {.input = one_location, .cwd = dir.path(), .close_stdin = w.close_stdin});
    EXPECT_EQ(r.exit_status, 4);
    std::string report = report_of(r);
    // 255 is the report buffer the note mentions; staying within it shows that the longest report
    // was not cut.
    EXPECT_LE(report.size(), 255u);
    EXPECT_EQ(report.rfind("The file cannot be opened (", 0), 0u) << report;
    const std::size_t place = report.rfind(crlf + "The error occurred at line ");
    ASSERT_NE(place, std::string::npos) << report;
    EXPECT_TRUE(report.ends_with(".cpp." + crlf)) << report;
    // Dropping the place lets ends_with test the file clause. Removing the CR LFs joins words that
    // a line break split, so find can match them.
    report.resize(place);
    for (std::size_t at; (at = report.find(crlf)) != std::string::npos;)
      report.erase(at, 2);  // a line may break between the words looked for
    EXPECT_NE(report.find(w.cause), std::string::npos) << report;
    EXPECT_NE(report.find("see note 1.1 on system errors"), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with(w.file_clause)) << report;
  }
}

TEST(Report, PathOf1024CharactersOrMoreIsNotSearched) {
  private_dir dir;
  private_dir elsewhere;
  write_file(elsewhere.file("coord.err"), shipped_message_file());
  std::string path = elsewhere.path();
  // Each turn adds 13 characters in front. The only entry holding the file is the last one, so the
  // fallback with 113 shows that a PATH this long is not searched at all.
  while (path.size() < 1024)
    path = "/nonexistent:" + path;
  const run_result r = run_survey(dir.path(), {.input = "y\nabc\n", .env = {{"PATH", path}}});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(report_of(r), fallback(113));
}

TEST(Report, ForeignSignatureGivesTheIncompatibleForm) {
  private_dir dir;
  std::string image = shipped_message_file();
  // Overwrites the first 11 bytes, the length of "#other 3.00", to change the file's signature;
  // the number 113 still appears in the incompatible form.
  image.replace(0, 11, "#other 3.00");
  write_file(dir.file("coord.err"), image);
  const run_result r = run_survey(dir.path(), {.input = "y\nabc\n"});
  EXPECT_EQ(r.exit_status, 4);
  EXPECT_EQ(report_of(r), "Incompatible error file \"COORD.ERR\", error # 113." + crlf);
}

TEST(Report, TruncatedMessageFileGivesTheIncompatibleForm) {
  private_dir dir;
  write_file(dir.file("coord.err"),
             shipped_message_file().substr(0, textio::message_record_size * 260));
  const run_result r = run_survey(dir.path(), {.input = "y\nabc\n"});
  EXPECT_EQ(report_of(r), "Incompatible error file \"COORD.ERR\", error # 113." + crlf);
}

TEST(Report, LongMessageBreaksAtTheLastBlankAmongTheFirstEighty) {
  private_dir dir;
  const std::string words =
      "This message is deliberately long so that it cannot stand on one line of the report "
      "and must be broken";
  write_file(dir.file("coord.err"), message_file_with(113, words));
  const run_result r = run_survey(dir.path(), {.input = "y\nabc\n"});
  const std::string report = report_of(r);
  // The last blank among the first 80 characters is at position 78 (before "of").
  const std::size_t cut = words.rfind(' ', 79);
  ASSERT_LT(cut, 80u);
  // The first line is the words up to that blank followed by CR LF. The blank is not dropped at
  // the break; it moves to the start of the next line.
  EXPECT_EQ(report.substr(0, cut + 2), words.substr(0, cut) + crlf) << report;
  EXPECT_EQ(report.substr(cut + 2, 1), " ") << "the next line begins with the blank";
}

TEST(Report, ReportLongerThan255CharactersIsCut) {
  private_dir dir;
  std::string escapes;
  for (int i = 0; i < 40; ++i)
    escapes += "%\x14";  // each stands for a whole phrase
  write_file(dir.file("coord.err"), message_file_with(113, "Long: " + escapes));
  const run_result r = run_survey(dir.path(), {.input = "y\nabc\n"});
  EXPECT_EQ(r.exit_status, 4);
  // The report is cut to exactly 255 bytes and still begins with the message's own text.
  EXPECT_EQ(report_of(r).size(), 255u) << r.output;
  EXPECT_EQ(report_of(r).rfind("Long: ", 0), 0u);
}

}  // namespace
}  // namespace e2e
