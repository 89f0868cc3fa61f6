// check_message_file.cpp — test tool: reads coord.err from the current directory the way the
// program does and composes the report of every status in statuses.def, on the console input and
// on the coordinate file, failing when the file is not accepted, a message is missing, a report
// does not refer to the status's note or does not fit whole in the report buffer. Prints the
// reports for a reader to look at.
#include <cstdio>
#include <cstring>
#include <string>

#include "survey/identity.h"
#include "textio/base/status.h"
#include "textio/report/error_report.h"
#include "textio/report/message_file.h"
#include "textio/report/report_text.h"
#include "textio/run/run_context.h"
#include "textio/run/statement_entry.h"

namespace {

bool is_digit_at(const std::string& text, std::size_t at) {
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// Whether the report refers to the note as a whole: "note 1.1" is not "note 1.12" or "1.1.2".
// The report's lines are joined first: a line may break before the note's number.
bool refers_to_note(std::string report, const std::string& note) {
  for (std::size_t at; (at = report.find("\r\n")) != std::string::npos;)
    report.erase(at, 2);
  const std::string reference = "note " + note;
  const std::size_t at = report.find(reference);
  if (at == std::string::npos) return false;
  const std::size_t after = at + reference.size();
  return !is_digit_at(report, after) && !(report[after] == '.' && is_digit_at(report, after + 1));
}

// The two things a report names: the console input, and the coordinate file (the longer name).
textio::report_subject console_input() {
  textio::report_subject subject;
  subject.present = true;
  std::strcpy(subject.name, "STDIN");
  subject.console = true;
  subject.record = 3;
  subject.column = 7;
  return subject;
}

textio::report_subject coordinate_file() {
  textio::report_subject subject;
  subject.present = true;
  std::strcpy(subject.name, "c:\\temp\\coords.dat");  // the name the survey opens
  subject.unit = 3;
  return subject;
}

// A place longer than any the survey's sources give (their names are at most 16 characters,
// their lines at most three digits), so a report that fits here fits from every statement.
constexpr textio::statement_position longest_position{999, "survey_driver.cpp"};
constexpr char position_end[] = " survey_driver.cpp.\r\n";

// The report buffer keeps 255 bytes and cuts the rest: a whole report still ends with the
// place of the statement.
bool is_whole(const std::string& report) {
  return report.size() >= sizeof position_end - 1 &&
         report.compare(report.size() - (sizeof position_end - 1), std::string::npos,
                        position_end) == 0;
}

int check(textio::run_context& run, const textio::status_row& row,
          const textio::report_subject& subject) {
  const std::uint16_t code = textio::error_code_of(row.value);
  char report[textio::report_capacity];
  const std::size_t length =
      textio::compose_report(run, code, subject, longest_position, report, sizeof report);
  const std::string text(report, length);
  std::printf("%s, status 0x%04X, error %u, %zu bytes:\n%s", row.name,
              static_cast<unsigned>(row.value & 0xFFFF), textio::error_number(code), length,
              text.c_str());
  if (text.rfind("Missing error text", 0) == 0) return 1;
  if (!refers_to_note(text, row.note)) {
    std::printf("the report does not refer to note %s\n", row.note);
    return 1;
  }
  if (!is_whole(text)) {
    std::printf("\nthe report is cut at the %zu bytes of the report buffer\n", length);
    return 1;
  }
  return 0;
}

}  // namespace

int main() {
  textio::run_context run(textio::host_platform(), survey::SETTINGS);
  textio::locate_error_text_file(run);
  if (textio::current_error_text_state(run) != textio::error_text_state::ready) {
    std::fprintf(stderr, "coord.err is missing from the current directory or not accepted\n");
    return 1;
  }
  int faults = 0;
  for (const textio::status_row& row : textio::status_table)
    for (const textio::report_subject& subject : {console_input(), coordinate_file()})
      faults += check(run, row, subject);
  std::printf("%d missing, wrong or cut reports\n", faults);
  return faults == 0 ? 0 : 1;
}
