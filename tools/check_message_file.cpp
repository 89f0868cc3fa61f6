// check_message_file.cpp — test tool: reads coord.err from the current directory the way the
// program does and composes the report of every status the program can meet, failing when the
// file is not accepted or a message is missing. Prints the reports for a reader to look at.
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

constexpr textio::status statuses[] = {
    textio::st::cannot_open,
    textio::st::sharing_violation,
    textio::st::no_more_search_handles,
    textio::st::no_memory,
    textio::st::position_failed,
    textio::st::cut_off_failed,
    textio::st::write_failed,
    textio::st::close_failed,
    textio::st::read_failed,
    textio::st::end_of_file,
    textio::st::end_of_record,
    textio::st::bad_number,
    textio::st::not_separated,
    textio::st::bad_repeat,
    textio::st::bad_unit_number,
    textio::st::statement_in_progress,
    textio::st::empty_file_name,
    textio::st::file_exists,
    textio::st::file_not_found,
    textio::subscript_error_code,
};

}  // namespace

int main() {
  textio::run_context run(textio::host_platform(), survey::SETTINGS);
  textio::locate_error_text_file(run);
  if (textio::current_error_text_state(run) != textio::error_text_state::ready) {
    std::fprintf(stderr, "coord.err is missing from the current directory or not accepted\n");
    return 1;
  }
  textio::report_subject subject;
  subject.present = true;
  std::strcpy(subject.name, "STDIN");
  subject.console = true;
  subject.record = 3;
  subject.column = 7;
  int faults = 0;
  for (const textio::status s : statuses) {
    const std::uint16_t code = textio::error_code_of(s);
    char report[textio::report_capacity];
    const std::size_t length = textio::compose_report(run, code, subject, {42, "survey_driver.cpp"},
                                                      report, sizeof report);
    const std::string text(report, length);
    std::printf("status 0x%04X, error %u:\n%s", static_cast<unsigned>(s & 0xFFFF),
                textio::error_number(code), text.c_str());
    if (text.rfind("Missing error text", 0) == 0) ++faults;
  }
  std::printf("%d missing messages\n", faults);
  return faults == 0 ? 0 : 1;
}
