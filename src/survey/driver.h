// driver.h — the survey's main procedure: seven locations, their coordinates and the file.
#pragma once

namespace survey {

// Runs the whole survey and ends the run (stop, pause, exit status 0). Never returns.
[[noreturn]] void SURVEY();

}  // namespace survey
