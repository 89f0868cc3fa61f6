// record_writer.h — output statements: one record per statement, laid out free-form (text as
// stored, integers in 12 columns, reals in 25; see real_field.h) or as the fixed progress line,
// with deferred line ends on the console and immediate ones in files, and the 80-column split.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/base/status.h"
#include "textio/units/units.h"

namespace textio {

enum class record_layout { free_form, progress };

// An output statement, from its begin_record to its end_record: the record it writes on its
// unit, how far the progress layout has gone, its first failure, and the statements refused
// inside it (each still owed its end, which must not end this one).
struct output_statement {
  unit_connection* unit = nullptr;  // none when the unit could not be found or connected
  record_layout layout = record_layout::free_form;
  status result = st::ok;
  std::size_t next_step = 0;
  // The progress line's first column is left empty by its first step and filled (with the
  // carriage-control blank on the console) only when the first item arrives.
  bool blank_owed = false;
  int refused = 0;
};

// What the writer keeps from one statement to the next: whether a read on the console has been
// seen since the last console record began.
struct writer_state {
  bool console_read_seen = false;
};
struct statement_run;

// Opens the statement's record on a unit (console_output_unit, or a connected numbered unit). The
// first console output statement makes the console output connection ("STDOUT").
status begin_record(statement_run& run, std::int32_t unit, record_layout layout);
status put_text_item(statement_run& run, const char* text, std::size_t length);
status put_integer_item(statement_run& run, std::int32_t value);
status put_real_item(statement_run& run, double value);
// Ends the record and returns the statement's status; runs after a failed item too.
status end_record(statement_run& run);

// A read statement has started on an interactive console input.
void note_console_read(statement_run& run);
// The line end that closing a deferred-line-end unit writes, with the advance-suppress rule; then
// the buffer is written out.
status finish_console_line(unit_table& units, unit_connection& c);

}  // namespace textio
