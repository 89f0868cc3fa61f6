// run_frame.h — the frame of a run: start, the coordinate file's open and close, stop, exit and
// the pause.
#pragma once

namespace textio {

// Entry of the process: sets up the arithmetic, adopts the run settings and runs the survey.
// Never returns.
[[noreturn]] void start_run();

}  // namespace textio
