// driver.h — the survey's main procedure: seven locations, their coordinates and the file.
#pragma once

#include <cstdint>

#include "survey/identity.h"

namespace survey {

// The coordinate file's open and close, and the five records of location I (with the console's
// progress line), as the survey makes them: a checker lays out with them the records a file
// must hold for the numbers it shows.
void LAYOUTOPEN();
void LAYOUTCLOSE();
void LAYOUTLOCATION(std::int32_t I, double ROOTVAL, const double (&YVALUES)[NUMROOTS]);

// Runs the whole survey and ends the run (stop, pause, exit status 0). Never returns.
[[noreturn]] void SURVEY();

}  // namespace survey
