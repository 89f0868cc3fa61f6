// run_frame.cpp — start of the run.
#include "run_frame.h"

#include "extended.h"
#include "platform.h"

namespace textio {

void start_run(void (*main_procedure)()) {
  set_up_arithmetic();
  if (main_procedure != nullptr) main_procedure();
  os().exit_process(0);
}

}  // namespace textio
