// report_link_stubs.cpp — TEMPORARY link stand-ins for close_all_units, exit_run and error_column,
// whose real definitions are on other branches; delete this file when they are merged. They are
// weak, so the real ones win as soon as they are linked in.
#include "textio/console_reader.h"
#include "textio/platform.h"
#include "textio/run_frame.h"
#include "textio/units.h"

namespace textio {

[[gnu::weak]] status close_all_units() {
  while (unit_connection* c = units().head) {
    if (!c->id.device) {
      (void)write_out_buffer(*c);
      (void)os().close(c->id.os_handle);
    }
    disconnect_unit(c);
  }
  return st::ok;
}

[[gnu::weak]] void exit_run(int exit_status) {
  const handle out = os().std_handle(std_stream::output);
  (void)os().write(out, "\n", 1);
  (void)os().write(out, "Program completed", 17);
  (void)os().write(out, "\nPress Enter to Continue.", 25);
  char line[82];
  (void)os().read_console(os().std_handle(std_stream::input), line, sizeof line);
  os().exit_process(exit_status);
}

[[gnu::weak]] std::int32_t error_column() {
  return 0;
}

}  // namespace textio
