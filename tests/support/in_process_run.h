// in_process_run.h — whole runs of the program in the test process, as the checker makes them.
#pragma once

#include "check/in_process_run.h"
#include "support/platform_double.h"

namespace textio::testing_support {

using survey_check::in_memory_tmpdir;
using survey_check::in_process_run;

}  // namespace textio::testing_support
