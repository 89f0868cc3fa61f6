// run.h — the entry of a program run: the arithmetic set up, a fresh run built over a platform,
// the main procedure called and the run ended as after a stop.
#pragma once

#include "textio/base/run_settings.h"
#include "textio/host/platform.h"

namespace textio {

// Never returns: the main procedure ends the run through stop_run and exit_run, and one that
// returns ends as if it had stopped.
[[noreturn]] void start_run(platform& host, const runtime_settings& settings,
                            void (*main_procedure)());

}  // namespace textio
