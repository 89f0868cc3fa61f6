// run.h — the entry of a program run: the arithmetic set up, a fresh run built over a platform,
// the main procedure called and the run ended as after a stop.
#pragma once

#include "textio/base/run_settings.h"
#include "textio/host/platform.h"

namespace textio {

class run_context;

// The process's arguments, the program's name first.
struct command_line {
  int count = 0;
  const char* const* words = nullptr;
};

// Never returns: the main procedure ends the run through stop_run and exit_run, and one that
// returns ends as if it had stopped. "--help" or "--version" among the arguments writes the
// settings' text for it instead and ends the process at once; every other argument is ignored.
[[noreturn]] void start_run(platform& host, const runtime_settings& settings,
                            void (*main_procedure)(), command_line arguments = {});
// The same, for a main procedure that works below the program's statements and is handed the
// run it belongs to.
[[noreturn]] void start_run(platform& host, const runtime_settings& settings,
                            void (*main_procedure)(run_context&), command_line arguments = {});

}  // namespace textio
