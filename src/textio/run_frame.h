// run_frame.h — the frame of a run: start, the coordinate file's open and close, stop, exit and
// the pause.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform.h"
#include "status.h"

namespace textio {

// The longest host path of a file the program names, with its terminating NUL.
inline constexpr std::size_t host_path_capacity = 4096;

// What the program fixes for its whole run.
struct runtime_settings {
  std::size_t buffer_size;  // every disk file's buffer (a character device gets a smaller one)
  bool pause_at_exit;       // exit_run waits for Enter first
};
inline constexpr runtime_settings program_settings{8192, true};
// The settings of the run in progress; tests may shrink the buffer.
runtime_settings& run_settings();

// Entry of the process: sets up the arithmetic, builds the run on the given platform and calls
// the main procedure, which ends the run through stop_run and exit_run. Never returns.
[[noreturn]] void start_run(platform& host, void (*main_procedure)());

// Connects a numbered unit to a file. The program's only disposition is "REPLACE".
status open_unit(std::int32_t unit, const char* name, const char* disposition);
// The same for a name of fixed length (blank- or NUL-padded).
status open_unit(std::int32_t unit, const char* name, std::size_t name_length,
                 const char* disposition);
status close_unit(std::int32_t unit);
// Closes every connection, newest first; the first failure is held for the report and becomes
// the statement's connection.
status stop_run();
// Closes every connection as stop_run does, for the error report: the connection the failing
// statement worked on is closed but held (answering to no unit) so the report can still name it.
status close_all_units();
// Pause (when on), then process exit with the status. Never returns.
[[noreturn]] void exit_run(int exit_status);
void pause_at_exit(const char* text, std::size_t length);

// Where the program's file name lands on the host in use. Writes a NUL-terminated path; false
// when it does not fit.
bool host_path_of(const char* name, char* path, std::size_t capacity);

}  // namespace textio
