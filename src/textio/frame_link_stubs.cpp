// frame_link_stubs.cpp — TEMPORARY stand-in for check_status, which the error report defines on its
// own branch. They exist only so the run
// frame links (the survey program and unit_tests) before those branches are merged: delete this
// file at the merge. Left in, it clashes with the real definitions at link time.
#include "error_report.h"
#include "record_writer.h"
#include "run_frame.h"
#include "units.h"

namespace textio {

// Ends the run with exit status 4, without the report's text.
void check_status(status s) {
  if (s == st::ok) return;
  close_all_units();
  exit_run(4);
}

}  // namespace textio

namespace textio {
void check_subscript(std::int32_t index, std::int32_t line, const char* source_file) {
  if (index >= 1 && index <= 7) return;
  record_statement_position(line, source_file);
  check_status(subscript_error_code);
}
}  // namespace textio
