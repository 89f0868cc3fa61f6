// run_frame.h — the frame of a run: a file's open and close, the stop, the exit and the pause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/base/status.h"

namespace textio {

struct unit_table;
struct statement_run;

// Connects a numbered unit to a file. The program's only disposition is "REPLACE". An open or a
// close while a statement is in progress is refused (0x0073) and changes nothing.
status open_unit(statement_run& run, std::int32_t unit, const char* name, const char* disposition);
// The same for a name of fixed length (blank- or NUL-padded).
status open_unit(statement_run& run, std::int32_t unit, const char* name, std::size_t name_length,
                 const char* disposition);
status close_unit(statement_run& run, std::int32_t unit);
// Closes every connection, newest first; the first failure is held for the report and becomes
// the statement's connection.
status stop_run(unit_table& units);
// Closes every connection as stop_run does, for the error report: the connection the failing
// statement worked on is closed but held (answering to no unit) so the report can still name it.
status close_all_units(unit_table& units);
// Pause (when on), then process exit with the status. Never returns.
[[noreturn]] void exit_run(unit_table& units, int exit_status);
void pause_at_exit(unit_table& units, const char* text, std::size_t length);

}  // namespace textio
