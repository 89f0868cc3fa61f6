// error_report.h — the one reaction to a failure: close every unit, write one report with an
// error number (worded from the program's message file when it can be found) and end the run
// with exit status 4.
#pragma once

#include <cstdint>

#include "textio/base/status.h"
#include "textio/report/report_text.h"

namespace textio {

// Returns at once for 0; any other status is reported and ends the run.
void check_status(report_run& run, status s);
[[noreturn]] void report_error(report_run& run, std::uint16_t error_code);

// The statement being executed, named by its place in the program's own source.
void record_statement_position(report_run& run, std::int32_t line, const char* source_file);
void clear_statement_position(report_run& run);
struct report_run;
// A subscript outside the bounds the run settings give is reported as error 16.
void check_subscript(report_run& run, std::int32_t index, std::int32_t line,
                     const char* source_file);

// What the report's file clause needs from the connection of the failing statement.
report_subject capture_report_subject(report_run& run);

}  // namespace textio
