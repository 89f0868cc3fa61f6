// statement_entry.h — where the program's statements enter the run-time. The program names no
// run: each of these finds the run in progress (the one run_context that lives, or the newest)
// and hands it to the layer that does the work. Nothing else looks the run up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/base/status.h"
#include "textio/statements/record_writer.h"

namespace textio {

class run_context;

// The run the program's statements enter: the newest run_context that lives. Only the entries
// below look it up; a main procedure that works below the statements (a test's) is handed its run
// by start_run instead.
run_context& run_in_progress();

// Output statements (record_writer.h).
status begin_record(std::int32_t unit, record_layout layout);
status put_text_item(const char* text, std::size_t length);
status put_integer_item(std::int32_t value);
status put_real_item(double value);
status end_record();

// Read statements (console_reader.h).
status begin_read();
status read_real_item(double& target);
status read_text_item(char* target, std::size_t length);
status end_read();

// The frame (run_frame.h).
status open_unit(std::int32_t unit, const char* name, const char* disposition);
status open_unit(std::int32_t unit, const char* name, std::size_t name_length,
                 const char* disposition);
status close_unit(std::int32_t unit);
status stop_run();
[[noreturn]] void exit_run(int exit_status);

// The statement position, the status check and the report (error_report.h).
void record_statement_position(std::int32_t line, const char* source_file);
void clear_statement_position();
void check_status(status s);
[[noreturn]] void report_error(std::uint16_t error_code);
void check_subscript(std::int32_t index, std::int32_t line, const char* source_file);

}  // namespace textio
