// run_frame.cpp — start of the run.
#include "run_frame.h"

#include "extended.h"
#include "platform.h"

namespace textio {

void start_run() {
  set_up_arithmetic();
  os().exit_process(0);
}

}  // namespace textio
