// frame_link_stubs.cpp — TEMPORARY stand-ins for finish_console_line and check_status, which the
// record writer and the error report define on their own branches. They exist only so the run
// frame links (the survey program and unit_tests) before those branches are merged: delete this
// file at the merge. Left in, it clashes with the real definitions at link time.
#include "error_report.h"
#include "record_writer.h"
#include "run_frame.h"
#include "units.h"

namespace textio {

// The console line end without the advance-suppress rule, then the write-out.
status finish_console_line(unit_connection& c) {
  status s = st::ok;
  if (c.at.advance_mark == advance_state::armed) {
    c.at.advance_mark = advance_state::none;
  } else {
    s = append_byte(c, '\r');
    if (s == st::ok) s = append_byte(c, '\n');
  }
  const status written = write_out_buffer(c);
  return s != st::ok ? s : written;
}

// Ends the run with exit status 4, without the report's text.
void check_status(status s) {
  if (s == st::ok) return;
  close_all_units();
  exit_run(4);
}

}  // namespace textio
