// error_report.cpp — the statement position, the status check and the run-time error report.
#include "textio/report/error_report.h"

#include <cstring>

#include "textio/base/run_settings.h"
#include "textio/host/platform.h"
#include "textio/report/message_file.h"
#include "textio/report/report_run.h"
#include "textio/report/report_text.h"
#include "textio/statements/console_reader.h"
#include "textio/statements/run_frame.h"
#include "textio/units/units.h"

namespace textio {

void record_statement_position(report_run& run, std::int32_t line, const char* source_file) {
  run.position = statement_position{line, source_file};
}

void clear_statement_position(report_run& run) {
  run.position = statement_position{};
}

void check_status(report_run& run, status s) {
  if (s == st::ok) return;
  report_error(run, error_code_of(s));
}

void check_subscript(report_run& run, std::int32_t index, std::int32_t line,
                     const char* source_file) {
  const subscript_bounds& bounds = run.settings.subscripts;
  if (index >= bounds.first && index <= bounds.last) return;
  record_statement_position(run, line, source_file);
  report_error(run, subscript_error_code);
}

// The console input counts lines and knows the column of a bad value; an output unit counts its
// records and its column.
report_subject capture_report_subject(report_run& run) {
  report_subject subject;
  const unit_connection* c = run.statement_unit;
  if (c == nullptr) return subject;
  subject.present = true;
  const std::size_t name_length = strnlen(c->id.name, sizeof c->id.name - 1);
  std::memcpy(subject.name, c->id.name, name_length);
  subject.name[name_length] = '\0';
  subject.unit = c->id.unit;
  subject.console = c->id.unit == console_output_unit || c->id.unit == console_input_unit;
  if (c->id.unit == console_input_unit) {
    subject.record = c->at.line_number;
    subject.column = error_column(run);
  } else {
    subject.record = c->at.record_number;
    subject.column = c->at.column;
  }
  return subject;
}

// The connection is copied before the units are closed, since closing frees it. The report goes
// to the standard output handle itself, after the console connection has been closed, with one
// write whose result changes nothing: the run ends with status 4 either way.
void report_error(report_run& run, std::uint16_t error_code) {
  const report_subject subject = capture_report_subject(run);
  (void)close_all_units(run);
  char report[report_capacity];
  const std::size_t length =
      compose_report(run, error_code, subject, run.position, report, sizeof report);
  const handle out = run.os().std_handle(std_stream::output);
  if (out != null_handle) (void)run.os().write(out, report, length);
  exit_run(run, 4);
}

}  // namespace textio
