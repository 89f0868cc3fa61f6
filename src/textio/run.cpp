// run.cpp — start_run.
#include "run.h"

#include "error_report.h"
#include "extended.h"
#include "platform_in_use.h"
#include "run_context.h"
#include "run_frame.h"

namespace textio {

void start_run(platform& host, const runtime_settings& settings, void (*main_procedure)()) {
  set_up_arithmetic();
  run_context run(host, settings);
  os().begin_run();
  // Take the standard handles before anything is opened (the error handle is never used).
  os().std_handle(std_stream::input);
  os().std_handle(std_stream::output);
  os().std_handle(std_stream::error);
  if (main_procedure != nullptr) main_procedure();
  check_status(stop_run());
  exit_run(0);
}

}  // namespace textio
